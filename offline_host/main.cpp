// offline_host: flies Kestrum.so on a desk. See the README (offline host) for the options,
// the scenario format and the outputs.
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "offline_host/flight.h"
#include "offline_host/report.h"
#include "offline_host/run_record.h"

extern char** environ;

namespace {

using offline::AircraftDefinition;
using offline::Flight;
using offline::ParseError;
using offline::Scenario;

const char* const kUsage =
    "usage: offline_host [SCENARIO] [options]\n"
    "  SCENARIO          a scenario file, or the name of a built-in one (default: default)\n"
    "  --out DIR         where the CSV and the plots go (default: out)\n"
    "  --aircraft FILE   the host's aircraft definition (default: the scenario's, else\n"
    "                    the built-in kestrum.aircraft)\n"
    "  --plugin FILE     the plug-in to fly (default: Kestrum.so beside the program)\n"
    "  --duration S      fly S seconds at most (overrides the scenario)\n"
    "  --sample S        time-series period in seconds (overrides the scenario)\n"
    "  --channels LIST   the time series' columns, comma-separated (default: all; the\n"
    "                    plots need the default)\n"
    "  --no-plots        no plots\n"
    "  --no-page         no replay page (NAME.html)\n"
    "  --quiet           no progress line\n"
    "  --list            list the built-in scenarios\n";

std::string DataDir() { return OFFLINE_HOST_DATA_DIR; }

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string DirOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    std::string b = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = b.find_last_of('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

std::string ScenarioPath(const std::string& arg) {
    if (arg.find('/') != std::string::npos || Exists(arg)) return arg;
    return DataDir() + "/scenarios/" + arg + ".scn";
}

// Runs a program to its end; its exit status, -1 when it could not run or was killed.
int RunProgram(const char* const* argv) {
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunPlots(const std::string& csv, const std::string& out_dir, const std::string& prefix) {
    // The system interpreter carries the distribution's plotting package.
    const std::string python = Exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script = DataDir() + "/plot.py";
    const char* argv[] = {python.c_str(), script.c_str(), csv.c_str(), out_dir.c_str(),
                          prefix.c_str(), nullptr};
    return RunProgram(argv);
}

// NAME.html beside the CSV, from the CSV, NAME_events.csv and NAME_summary.txt.
int RunReplayPage(const std::string& csv) {
    const std::string script = std::string(OFFLINE_HOST_REPLAY_DIR) + "/make_page.mjs";
    const char* argv[] = {"node", script.c_str(), csv.c_str(), nullptr};
    return RunProgram(argv);
}

}  // namespace

int main(int argc, char** argv) {
    std::string scenario_arg = "default", out_dir = "out", aircraft_arg, plugin_path, channels;
    double duration = -1.0, sample = -1.0;
    bool plots = true, page = true, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "offline_host: %s needs %s\n%s", a.c_str(), what, kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        auto seconds = [&](const char* what) {
            const char* v = value(what);
            char* end = nullptr;
            const double d = std::strtod(v, &end);
            if (end == v || *end != '\0' || !(d > 0.0)) {
                std::fprintf(stderr, "offline_host: %s needs %s, found '%s'\n", a.c_str(), what, v);
                std::exit(2);
            }
            return d;
        };
        if (a == "--out") out_dir = value("a directory");
        else if (a == "--aircraft") aircraft_arg = value("a file");
        else if (a == "--plugin") plugin_path = value("a file");
        else if (a == "--duration") duration = seconds("a positive number of seconds");
        else if (a == "--sample") sample = seconds("a positive number of seconds");
        else if (a == "--channels") channels = value("a list of channel names");
        else if (a == "--no-plots") plots = false;
        else if (a == "--no-page") page = false;
        else if (a == "--quiet") quiet = true;
        else if (a == "--help" || a == "-h") { std::fputs(kUsage, stdout); return 0; }
        else if (a == "--list") {
            const std::string dir = DataDir() + "/scenarios";
            DIR* d = opendir(dir.c_str());
            for (dirent* e = d ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".scn") == 0)
                    std::printf("%-14s %s/%s\n", BaseName(name).c_str(), dir.c_str(), name.c_str());
            }
            if (d) closedir(d);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "offline_host: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            scenario_arg = a;
        }
    }

    const std::string scenario_path = ScenarioPath(scenario_arg);
    Scenario scenario;
    ParseError err;
    if (!offline::ParseScenario(scenario_path, scenario, err)) {
        std::fprintf(stderr, "offline_host: %s\n", err.Text().c_str());
        return 1;
    }
    if (duration > 0) scenario.duration_s = duration;
    if (sample > 0) scenario.sample_s = sample;
    std::string aircraft_path = DataDir() + "/kestrum.aircraft";
    if (!scenario.aircraft_path.empty())
        aircraft_path = scenario.aircraft_path[0] == '/'
                            ? scenario.aircraft_path
                            : DirOf(scenario_path) + "/" + scenario.aircraft_path;
    if (!aircraft_arg.empty()) aircraft_path = aircraft_arg;
    AircraftDefinition aircraft;
    if (!offline::LoadAircraftDefinition(aircraft_path, aircraft, err)) {
        std::fprintf(stderr, "offline_host: %s\n", err.Text().c_str());
        return 1;
    }
    if (plugin_path.empty()) plugin_path = offline::DefaultPluginPath();

    mkdir(out_dir.c_str(), 0777);
    const std::string prefix = BaseName(scenario_path);
    const std::string csv_path = out_dir + "/" + prefix + ".csv";
    offline::TimeSeries csv;
    std::string error;
    if (!csv.Open(csv_path, channels, error)) {
        std::fprintf(stderr, "offline_host: %s\n", error.c_str());
        return 1;
    }

    static Flight flight;  // large: the host's argument arrays
    if (!flight.Start(scenario, aircraft, plugin_path, error)) {
        std::fprintf(stderr, "offline_host: %s\n", error.c_str());
        return 1;
    }
    std::printf("Flying %s (%s, %.0f s at most) with %s\n", scenario_path.c_str(),
                aircraft_path.c_str(), scenario.duration_s, plugin_path.c_str());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last_progress = start;
    bool progress_shown = false;
    const bool show_progress = !quiet && isatty(STDERR_FILENO);
    double next_sample_s = 0.0;
    csv.Write(flight.sample());
    next_sample_s += scenario.sample_s;
    while (flight.Step()) {
        const offline::Sample& s = flight.sample();
        if (s.time_s >= next_sample_s - 1e-9) {
            csv.Write(s);
            next_sample_s += scenario.sample_s;
        }
        if (show_progress && (flight.frame() & 1023) == 0) {
            const Clock::time_point now = Clock::now();
            if (now - last_progress > std::chrono::milliseconds(250)) {
                std::fprintf(stderr, "\r  %7.1f / %.0f s  %6.0f ft  %4.0f kt  N %5.1f %%  ",
                             s.time_s, scenario.duration_s, s.altitude_ft, s.ias_kt, s.n_pct);
                last_progress = now;
                progress_shown = true;
            }
        }
    }
    csv.Write(flight.sample());
    csv.Close();
    const double wall_s = std::chrono::duration<double>(Clock::now() - start).count();
    if (progress_shown) std::fputc('\n', stderr);
    offline::PrintSummary(stdout, flight, wall_s);
    char where[PATH_MAX];
    std::printf("\nOutputs in %s\nTime series: %s\n",
                realpath(out_dir.c_str(), where) ? where : out_dir.c_str(), csv_path.c_str());
    const std::string stem = out_dir + "/" + prefix;
    if (!offline::WriteEvents(stem + "_events.csv", flight, error) ||
        !offline::WriteSummary(stem + "_summary.txt", flight, wall_s, error)) {
        std::fprintf(stderr, "offline_host: %s\n", error.c_str());
        return 1;
    }
    if (page) {
        std::fflush(stdout);
        const int rc = RunReplayPage(csv_path);
        if (rc != 0) {
            std::fprintf(stderr, "offline_host: the replay page failed (status %d)\n", rc);
            return 1;
        }
        std::printf("Replay page: %s.html\n", stem.c_str());
    }
    if (plots && channels.empty()) {
        std::fflush(stdout);
        const int rc = RunPlots(csv_path, out_dir, prefix);
        if (rc != 0) {
            std::fprintf(stderr, "offline_host: the plots failed (status %d)\n", rc);
            return 1;
        }
    }
    return 0;
}
