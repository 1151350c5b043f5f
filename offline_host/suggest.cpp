#include "offline_host/suggest.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace offline {

namespace {

std::size_t EditDistance(const std::string& a, const char* b) {
    const std::size_t m = std::strlen(b);
    std::vector<std::size_t> row(m + 1);
    for (std::size_t j = 0; j <= m; ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[m];
}

}  // namespace

const char* Closest(const std::string& word, const char* const* candidates) {
    // Words longer than any name are not worth comparing.
    if (word.empty() || word.size() > 64) return nullptr;
    const char* best = nullptr;
    std::size_t best_distance = 3;
    for (const char* const* c = candidates; *c != nullptr; ++c) {
        const std::size_t d = EditDistance(word, *c);
        if (d < best_distance && 3 * d < std::max(word.size(), std::strlen(*c))) {
            best = *c;
            best_distance = d;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const char* const* candidates) {
    const char* c = Closest(word, candidates);
    return c ? std::string("; did you mean '") + c + "'?" : std::string();
}

}  // namespace offline
