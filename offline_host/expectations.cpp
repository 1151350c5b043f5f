#include "offline_host/expectations.h"

#include <cmath>
#include <cstring>

#include "offline_host/flight.h"
#include "offline_host/sample.h"
#include "offline_host/suggest.h"

namespace offline {

namespace {

struct MarkName {
    const char* name;
    FlightMark mark;
    const char* distance;  // what "before N m" limits, nullptr when it has no distance
};
constexpr MarkName kMarks[] = {
    {"light-off", FlightMark::LightOff, nullptr},
    {"engine-running", FlightMark::EngineRunning, nullptr},
    {"generator-on", FlightMark::GeneratorOn, nullptr},
    {"roll-start", FlightMark::RollStart, nullptr},
    {"lift-off", FlightMark::LiftOff, "ground roll"},
    {"touchdown", FlightMark::Touchdown, "distance past the threshold"},
    {"stop", FlightMark::Stopped, "stopping distance"},
    {"trim", FlightMark::Trimmed, nullptr},
};

// The words that may follow 'expect', for a close match.
std::vector<const char*> FirstWords() {
    std::vector<const char*> words = {"no", "crash", "mark"};
    for (const MarkName& m : kMarks) words.push_back(m.name);
    for (int i = 0; i < kChannelCount; ++i) words.push_back(kChannels[i].name);
    words.push_back(nullptr);
    return words;
}

// The event's time and distance; false when it did not happen.
bool EventFigure(const Flight& flight, FlightMark mark, double& time_s, double& distance_m) {
    const FlightFigures& f = flight.figures();
    distance_m = 0.0;
    switch (mark) {
        case FlightMark::LightOff: time_s = f.light_off_s; break;
        case FlightMark::EngineRunning: time_s = f.engine_running_s; break;
        case FlightMark::GeneratorOn: time_s = f.generator_on_s; break;
        case FlightMark::RollStart: time_s = f.roll_start_s; break;
        case FlightMark::LiftOff:
            time_s = f.liftoff_s;
            distance_m = f.liftoff_distance_m;
            break;
        case FlightMark::Touchdown:
            time_s = f.touchdown_s;
            distance_m = f.touchdown_along_m;
            break;
        case FlightMark::Stopped:
            time_s = f.stopped_s;
            distance_m = f.stop_distance_m;
            break;
        case FlightMark::Trimmed:
            time_s = -1.0;
            for (int i = 0; i < flight.event_count(); ++i)
                if (std::strncmp(flight.events()[i].text, "trimmed at", 10) == 0) {
                    time_s = flight.events()[i].time_s;
                    break;
                }
            break;
    }
    return time_s >= 0.0;
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool Holds(const Expectation& e, double v) {
    switch (e.test) {
        case ValueTest::Less: return v < e.hi;
        case ValueTest::Greater: return v > e.lo;
        case ValueTest::Between: return v >= e.lo && v <= e.hi;
    }
    return false;
}

}  // namespace

bool ParseExpectation(const TextLine& line, const std::string& file, Expectation& e,
                      ParseError& err) {
    const std::vector<std::string>& w = line.words;
    const std::size_t n = w.size();
    auto error = [&](const std::string& message) { return Fail(err, file, line.number, message); };
    auto number = [&](std::size_t i, const char* what, double& out) {
        return NumberAt(line, i, what, out, file, err);
    };
    auto end = [&](std::size_t count) {
        if (n > count) return error("expected the end of the line, found " + Quoted(w[count]));
        return true;
    };
    e = Expectation{};
    e.line = line.number;
    for (std::size_t i = 1; i < n; ++i) e.text += (i > 1 ? " " : "") + w[i];
    if (n < 2)
        return error("expected what to expect after 'expect': no crash, crash, an event, "
                     "mark TEXT or a channel condition");
    const std::string& what = w[1];
    if (what == "no") {
        if (n < 3 || w[2] != "crash") return error("expected 'expect no crash'");
        e.kind = ExpectKind::NoCrash;
        return end(3);
    }
    if (what == "crash") {
        e.kind = ExpectKind::Crash;
        return end(2);
    }
    if (what == "mark") {
        e.kind = ExpectKind::Mark;
        e.mark = e.text.size() > 5 ? e.text.substr(5) : "";
        if (e.mark.empty()) return error("expected the text of a 'mark' step after 'expect mark'");
        return true;
    }
    for (const MarkName& m : kMarks) {
        if (what != m.name) continue;
        e.kind = ExpectKind::Event;
        e.event = m.mark;
        if (n == 2) return true;
        if (w[2] != "before")
            return error("expected 'before' or the end of the line after '" + what + "', found " +
                         Quoted(w[2]));
        if (!number(3, "a time in s or a distance in m", e.before)) return false;
        if (!(e.before >= 0.0))
            return error("expected a limit of 0 or more after 'before', found " + Quoted(w[3]));
        const std::string unit = n > 4 ? w[4] : "";
        if (unit == "m") {
            if (m.distance == nullptr)
                return error(std::string("expected 's' after the limit: '") + m.name +
                             "' has no distance");
            e.before_metres = true;
        } else if (unit != "s") {
            return error("expected the unit of the limit, s or m, found " +
                         (unit.empty() ? std::string("the end of the line") : Quoted(unit)));
        }
        return end(5);
    }
    e.kind = ExpectKind::Value;
    e.channel = FindChannel(what.c_str());
    if (e.channel < 0) {
        const std::vector<const char*> words = FirstWords();
        return error("expected no crash, crash, an event (light-off, engine-running, "
                     "generator-on, roll-start, lift-off, touchdown, stop, trim), mark TEXT or "
                     "a channel name, found " + Quoted(what) + DidYouMean(what, words.data()));
    }
    std::size_t i = 3;
    const std::string op = n > 2 ? w[2] : "";
    if (op == "<") {
        e.test = ValueTest::Less;
        if (!number(3, "a value to compare with", e.hi)) return false;
        i = 4;
    } else if (op == ">") {
        e.test = ValueTest::Greater;
        if (!number(3, "a value to compare with", e.lo)) return false;
        i = 4;
    } else if (op == "between") {
        e.test = ValueTest::Between;
        if (!number(3, "the lowest value", e.lo) || !number(4, "the highest value", e.hi))
            return false;
        if (e.hi < e.lo)
            return error("expected the highest value at least the lowest, found " + Quoted(w[4]));
        i = 5;
    } else {
        return error("expected <, > or between after " + Quoted(what) + ", found " +
                     (op.empty() ? std::string("the end of the line") : Quoted(op)));
    }
    while (i < n) {
        const std::string& k = w[i];
        if (k == "at" && e.when == ValueWhen::Throughout && e.from_s == 0.0 &&
            std::isinf(e.to_s)) {
            if (i + 1 < n && w[i + 1] == "end") {
                e.when = ValueWhen::End;
            } else {
                if (!number(i + 1, "a time in seconds or 'end'", e.at_s)) return false;
                if (e.at_s < 0.0)
                    return error("expected a time of 0 or more, found " + Quoted(w[i + 1]));
                e.when = ValueWhen::At;
            }
            i += 2;
        } else if ((k == "from" || k == "to") && e.when == ValueWhen::Throughout) {
            double& t = k == "from" ? e.from_s : e.to_s;
            if (!number(i + 1, "a time in seconds", t)) return false;
            if (t < 0.0) return error("expected a time of 0 or more, found " + Quoted(w[i + 1]));
            i += 2;
        } else {
            return error("expected 'at T', 'at end', 'from T', 'to T' or the end of the line, "
                         "found " + Quoted(k));
        }
    }
    if (e.to_s < e.from_s)
        return error("expected the window's end after its start ('from' before 'to')");
    return true;
}

void ExpectationCheck::Start(const std::vector<Expectation>& expectations) {
    results_.clear();
    crash_expected_ = false;
    for (const Expectation& e : expectations) {
        results_.push_back({&e, Result::Open, std::string(), 0.0, 0.0, false});
        if (e.kind == ExpectKind::Crash) crash_expected_ = true;
    }
}

void ExpectationCheck::Observe(const Flight& flight) {
    // The flight's record is read only in the frames where an expectation looks at it.
    const double t = flight.time_s();
    for (Result& r : results_) {
        const Expectation& e = *r.e;
        if (r.state != Result::Open || e.kind != ExpectKind::Value) continue;
        if (e.when == ValueWhen::End) continue;  // decided by Finish
        if (e.when == ValueWhen::At ? t < e.at_s - 1e-9
                                    : t < e.from_s - 1e-9 || t > e.to_s + 1e-9)
            continue;
        const double v = flight.sample().*kChannels[e.channel].value;
        const char* name = kChannels[e.channel].name;
        if (e.when == ValueWhen::At) {
            r.state = Holds(e, v) ? Result::Passed : Result::Failed;
            r.seen = name + Format(" was %g at %.3f s", v, t);
        } else if (e.when == ValueWhen::Throughout) {
            r.lowest = r.any ? std::fmin(r.lowest, v) : v;
            r.highest = r.any ? std::fmax(r.highest, v) : v;
            r.any = true;
            if (!Holds(e, v)) {
                r.state = Result::Failed;
                r.seen = name + Format(" was %g at %.3f s", v, t);
            }
        }
    }
}

void ExpectationCheck::Finish(const Flight& flight, bool complete) {
    const Sample& s = flight.sample();
    const double end_s = s.time_s;
    const FlightFigures& f = flight.figures();
    for (Result& r : results_) {
        if (r.state != Result::Open) continue;
        const Expectation& e = *r.e;
        auto decide = [&r](bool passed, std::string seen) {
            r.state = passed ? Result::Passed : Result::Failed;
            r.seen = std::move(seen);
        };
        switch (e.kind) {
            case ExpectKind::NoCrash:
            case ExpectKind::Crash: {
                if (!f.crashed && !complete) break;
                const std::string seen = f.crashed ? Format("crashed at %.3f s", end_s)
                                                   : Format("no crash in %.3f s", end_s);
                decide(f.crashed == (e.kind == ExpectKind::Crash), seen);
                break;
            }
            case ExpectKind::Event: {
                double time_s = -1.0, distance_m = 0.0;
                const bool happened = EventFigure(flight, e.event, time_s, distance_m);
                const double figure = e.before_metres ? distance_m : time_s;
                const bool in_time = e.before < 0.0 || figure <= e.before;
                if (!happened) {
                    if (complete) decide(false, Format("did not happen in %.3f s", end_s));
                    break;
                }
                decide(in_time, e.before_metres ? Format("at %.3f s, %.0f m", time_s, distance_m)
                                                : Format("at %.3f s", time_s));
                break;
            }
            case ExpectKind::Mark: {
                bool reached = false;
                double at = 0.0;
                for (int i = 0; i < flight.event_count() && !reached; ++i)
                    if (e.mark == flight.events()[i].text) {
                        reached = true;
                        at = flight.events()[i].time_s;
                    }
                if (!reached && !complete) break;
                decide(reached, reached ? Format("reached at %.3f s", at)
                                        : Format("not reached in %.3f s", end_s));
                break;
            }
            case ExpectKind::Value: {
                if (!complete) break;
                const char* name = kChannels[e.channel].name;
                const double v = s.*kChannels[e.channel].value;
                if (e.when == ValueWhen::End) {
                    decide(Holds(e, v), name + Format(" was %g at the end, %.3f s", v, end_s));
                } else if (e.when == ValueWhen::At) {
                    decide(false, Format("the flight ended at %.3f s, before %g s", end_s, e.at_s));
                } else if (!r.any) {
                    decide(false, Format("the flight ended at %.3f s, before the window", end_s));
                } else {
                    decide(true, name + Format(" from %g to %g", r.lowest, r.highest));
                }
                break;
            }
        }
    }
}

int ExpectationCheck::failed() const {
    int n = 0;
    for (const Result& r : results_) n += r.state == Result::Failed;
    return n;
}

int ExpectationCheck::undecided() const {
    int n = 0;
    for (const Result& r : results_) n += r.state == Result::Open;
    return n;
}

void ExpectationCheck::Print(std::FILE* out, const std::string& file) const {
    if (results_.empty()) return;
    std::fprintf(out, "\nExpectations of %s: %d of %d held", file.c_str(),
                 count() - failed() - undecided(), count());
    if (undecided() > 0) std::fprintf(out, ", %d not decided", undecided());
    std::fputs("\n", out);
    for (const Result& r : results_) {
        const char* state = r.state == Result::Passed   ? "pass"
                            : r.state == Result::Failed ? "FAIL"
                                                        : "open";
        std::fprintf(out, "  %s  line %-4d expect %s: %s\n", state, r.e->line, r.e->text.c_str(),
                     r.state == Result::Open ? "not decided" : r.seen.c_str());
    }
}

void ExpectationCheck::PrintFailures(std::FILE* out, const std::string& file) const {
    for (const Result& r : results_)
        if (r.state == Result::Failed)
            std::fprintf(out, "offline_host: %s:%d: expectation failed: expect %s: %s\n",
                         file.c_str(), r.e->line, r.e->text.c_str(), r.seen.c_str());
}

}  // namespace offline
