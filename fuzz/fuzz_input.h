// The reader every fuzz target takes its input through: small numbers, choices from a
// palette and short strings, each read from the front of the input. An exhausted input reads
// as zeros, so every byte string is a complete program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return size_ - pos_; }

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::uint64_t U64() { return U32() | (static_cast<std::uint64_t>(U32()) << 32); }

    // One of n choices (n > 0).
    int Pick(int n) { return static_cast<int>(Byte() % static_cast<unsigned>(n)); }

    template <typename T, std::size_t N>
    const T& From(const T (&palette)[N]) {
        return palette[Byte() % N];
    }

    // Up to max_len bytes as a string of their own (may hold any byte but the terminator).
    std::size_t Bytes(char* out, std::size_t max_len) {
        const std::size_t n = Byte() % (max_len + 1);
        std::size_t i = 0;
        for (; i < n && !empty(); ++i) out[i] = static_cast<char>(Byte());
        return i;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
constexpr double kHuge = std::numeric_limits<double>::max();

// Doubles a host could hand over, sane and not: the palette's first half is finite.
constexpr double kAnyDouble[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, 0.006, 0.1, 10.0, 100.0, 1e3, 1e4, 288.15,
    101325.0, 1.225, 340.0, 9.80665, 3.14159, -3.14159, 1e-6, 7e3, -7e3, 1e6,
    kNaN, -kNaN, kInf, -kInf, kHuge, -kHuge, kDenormal, -kDenormal, 1e300, -1e300, 1e-300,
    4.9e-324, 2147483648.0, -2147483649.0, 1e19, -1e19,
};

inline bool Finite(double x) { return x - x == 0.0; }

}  // namespace fuzz
