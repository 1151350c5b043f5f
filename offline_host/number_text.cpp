#include "offline_host/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace offline {

namespace {

// Powers of ten that are exact doubles.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a * 10^(5 - x): one correctly rounded operation, since every factor used is exact.
double ScaleToSixDigits(double a, int x) {
    return x <= 5 ? a * kPow10[5 - x] : a / kPow10[x - 5];
}

char* Library(char* p, double v) {
    return std::to_chars(p, p + 16, v, std::chars_format::general, 6).ptr;
}

}  // namespace

char* WriteSixDigits(char* p, double v) {
    const double a = std::fabs(v);
    // The fast path covers 1e-16 .. 1e21, where the scaling stays one exact-factor
    // operation; zeros, the ends, infinities and NaN go to the library.
    if (!(a >= 1e-16 && a < 1e21)) return Library(p, v);
    int x = static_cast<int>(std::floor(std::log10(a)));
    double s = ScaleToSixDigits(a, x);
    if (s < 1e5) s = ScaleToSixDigits(a, --x);
    if (s >= 1e6) s = ScaleToSixDigits(a, ++x);
    // s is within half an ulp (below 6e-11) of the exact a * 10^(5 - x). Where that could
    // put it across a decade or across a rounding tie, the library decides.
    const double whole = std::floor(s);
    const double frac = s - whole;
    if (!(s >= 1e5 + 1e-9 && s < 1e6 - 1e-9) || std::fabs(frac - 0.5) < 1e-9)
        return Library(p, v);
    std::int32_t n = static_cast<std::int32_t>(whole) + (frac > 0.5 ? 1 : 0);
    if (n == 1000000) {
        n = 100000;
        ++x;
    }
    // The six digits, then the trailing zeros dropped.
    char digits[6];
    for (int i = 5; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int count = 6;
    while (count > 1 && digits[count - 1] == '0') --count;

    if (std::signbit(v)) *p++ = '-';
    if (x >= -4 && x < 6) {
        if (x < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = 0; i < -x - 1; ++i) *p++ = '0';
            for (int i = 0; i < count; ++i) *p++ = digits[i];
        } else {
            for (int i = 0; i <= x; ++i) *p++ = digits[i];
            if (count > x + 1) {
                *p++ = '.';
                for (int i = x + 1; i < count; ++i) *p++ = digits[i];
            }
        }
        return p;
    }
    *p++ = digits[0];
    if (count > 1) {
        *p++ = '.';
        for (int i = 1; i < count; ++i) *p++ = digits[i];
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    const int e = x < 0 ? -x : x;
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

}  // namespace offline
