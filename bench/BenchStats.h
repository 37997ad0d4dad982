// What the benches print about repeated runs: the least, the median and the
// most of them, so that a reader sees how far one run is from the next; and
// for two cases run in turn (A B A B ...), their ratio pair by pair and a
// difference only where it stands out of that spread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Runs a paced case takes by default: enough to see the spread.
constexpr unsigned kDefaultRuns = 5;

struct Spread {
    double min = 0, median = 0, max = 0;
    size_t runs = 0;

    double Range() const { return max - min; }
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.min = values.front();
    spread.max = values.back();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.runs = n;
    return spread;
}

// "min 1.200 / median 1.234 / max 1.300 s", each value times `scale`.
inline std::string Describe(const Spread& spread, const char* unit, int decimals = 3, double scale = 1.0) {
    char text[160];
    std::snprintf(text, sizeof text, "min %.*f / median %.*f / max %.*f%s%s", decimals, spread.min * scale, decimals,
                  spread.median * scale, decimals, spread.max * scale, *unit ? " " : "", unit);
    return text;
}

inline Spread Scaled(const Spread& spread, double factor) {
    return {spread.min * factor, spread.median * factor, spread.max * factor, spread.runs};
}

// The ratios a[i] / b[i] of runs taken in turn.
inline std::vector<double> PairRatios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) ratios.push_back(a[i] / b[i]);
    return ratios;
}

inline std::string ListOf(const std::vector<double>& values, int decimals) {
    std::string text;
    for (double value : values) {
        char one[32];
        std::snprintf(one, sizeof one, "%s%.*f", text.empty() ? "" : " ", decimals, value);
        text += one;
    }
    return text;
}

// The median difference a - b stands out when it is larger than the spread of
// either case; otherwise the two cannot be told apart by these runs.
inline bool DifferenceStandsOut(const Spread& a, const Spread& b) {
    return std::fabs(a.median - b.median) > std::max(a.Range(), b.Range());
}

// The index-th argument as a count in [1, most]; `fallback` when it is
// missing or 0.
inline unsigned CountArgument(int argc, char** argv, int index, unsigned fallback, unsigned most) {
    if (argc <= index) return fallback;
    const unsigned long value = std::strtoul(argv[index], nullptr, 10);
    return value == 0 ? fallback : static_cast<unsigned>(std::min<unsigned long>(value, most));
}

}  // namespace bench
