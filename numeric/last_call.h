// The last call of a pure function, kept with its arguments' bits: called again with the
// same bits, it gives back the kept result without calling. The math library's functions
// give the same result bits for the same argument bits (no state, one rounding mode), so
// the result is the call's to the bit. -0 and +0, and NaNs of different payloads, are
// different arguments. Used where an input often stands still from frame to frame.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestrum {

// Both results of one angle, for a LastCall that keeps them together.
struct SinCos {
    double sin, cos;
};

template <int Args, typename Result = double>
class LastCall {
public:
    template <typename F, typename... X>
    const Result& operator()(F&& f, X... x) {
        static_assert(sizeof...(X) == Args, "one value per argument");
        const std::uint64_t bits[Args] = {Bits(x)...};
        bool same = known_;
        for (int i = 0; i < Args; ++i) same = same && bits[i] == bits_[i];
        if (!same) {
            for (int i = 0; i < Args; ++i) bits_[i] = bits[i];
            result_ = f(x...);
            known_ = true;
        }
        return result_;
    }

private:
    static std::uint64_t Bits(double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    std::uint64_t bits_[Args] = {};
    Result result_{};
    bool known_ = false;
};

}  // namespace kestrum
