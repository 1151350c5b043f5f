// The offline host's exit status: what a script or a CI job that runs a scenario can rely
// on. One code per kind of outcome; when several apply, the first in this list wins (a
// plug-in that misbehaves makes any later figure meaningless), except that an interrupted
// run is always kExitInterrupted.
#pragma once

namespace offline {

enum ExitCode : int {
    kExitOk = 0,               // the flight ran as the scenario said, every expectation held
    kExitBadInput = 2,         // the command line, the scenario or the aircraft file
    kExitPluginFailed = 3,     // the plug-in did not load, or misbehaved in flight
    kExitCrashed = 4,          // a crash the scenario did not expect, or a state not a number
    kExitExpectationFailed = 5,// an 'expect' line of the scenario did not hold
    kExitOutputFailed = 6,     // the time series or a plot could not be written
    kExitInterrupted = 7,      // stopped by SIGINT or SIGTERM
};

// The table of --help and the README.
constexpr const char* kExitCodeHelp =
    "exit status:\n"
    "  0  the flight ran as the scenario said and every expectation held (an expected\n"
    "     crash included)\n"
    "  2  bad input: the command line, the scenario or the aircraft file\n"
    "  3  the plug-in failed to load, or misbehaved (a force list that never ends, a\n"
    "     value that is not a number)\n"
    "  4  the flight ended in a crash it did not expect, or in a state that is not a number\n"
    "  5  an expectation failed\n"
    "  6  the time series or a plot could not be written\n"
    "  7  interrupted (SIGINT, SIGTERM): the summary so far, the rows so far in\n"
    "     NAME.partial.csv\n";

}  // namespace offline
