// What a person sees of a flight: the time series as CSV and the summary at the end.
#pragma once

#include <cstdio>
#include <string>

#include "offline_host/flight.h"

namespace offline {

class TimeSeries {
public:
    TimeSeries() = default;
    ~TimeSeries();
    TimeSeries(const TimeSeries&) = delete;
    TimeSeries& operator=(const TimeSeries&) = delete;

    bool Open(const std::string& path, std::string& error);  // writes the header
    void Write(const Sample& s);
    void Close();

private:
    std::FILE* file_ = nullptr;
};

void PrintSummary(std::FILE* out, const Flight& flight, double wall_s);

}  // namespace offline
