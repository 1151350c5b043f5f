// The last call of a pure function, kept with its arguments' bits: called again with the
// same bits, it gives back the kept result without calling. The math library's functions
// give the same result bits for the same argument bits (no state, one rounding mode), so
// the result is the call's to the bit. -0 and +0, and NaNs of different payloads, are
// different arguments. Used where an input often stands still from frame to frame.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestrum {

// The last inputs (their bits) of a piece of work whose results its owner keeps.
// Unchanged(x...) says whether they are the bits of the last call, and keeps the new ones.
// For lookups: a table looked up again with the input of its last lookup would write the
// same bracket and corners and give the same result (in range the bracket is the input's;
// outside the range the kept one stays), so the kept result stands for the lookup.
template <int Args>
class LastInputs {
public:
    template <typename... X>
    bool Unchanged(X... x) {
        static_assert(sizeof...(X) == Args, "one value per input");
        const std::uint64_t bits[Args] = {Bits(x)...};
        bool same = true;
        for (int i = 0; i < Args; ++i) same = same && bits[i] == bits_[i];
        if (same) {
            // Kept bits are a call's, unless they are still the unset ones: only a first
            // argument of the unset pattern needs to ask (a NaN no arithmetic makes; one that
            // a caller passes after other bits just costs one more call).
            if (bits[0] != kUnsetBits || !unset_) return true;
            unset_ = false;
            return false;
        }
        for (int i = 0; i < Args; ++i) bits_[i] = bits[i];
        return false;
    }

private:
    static std::uint64_t Bits(double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    // The first input's bits before any call; the others' do not matter then. A changed
    // input, the usual case from frame to frame, stores its bits and nothing else.
    static constexpr std::uint64_t kUnsetBits = 0x7ff4c3a5e1d2b697ull;
    std::uint64_t bits_[Args] = {kUnsetBits};
    bool unset_ = true;
};

// Both results of one angle, for a LastCall that keeps them together.
struct SinCos {
    double sin, cos;
};

template <int Args, typename Result = double>
class LastCall {
public:
    template <typename F, typename... X>
    const Result& operator()(F&& f, X... x) {
        if (!inputs_.Unchanged(x...)) result_ = f(x...);
        return result_;
    }

private:
    LastInputs<Args> inputs_;
    Result result_{};
};

}  // namespace kestrum
