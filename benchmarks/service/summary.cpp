#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

Summary Summarise(std::vector<double> values) {
    Summary s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
    s.p90 = values[std::max<std::size_t>(rank, 1) - 1];
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string SummaryRow(const std::string& label, const std::vector<double>& values, const std::string& tail) {
    if (values.empty()) return "| " + label + " | - | - | - | - | " + tail + " |";
    const Summary s = Summarise(values);
    return "| " + label + " | " + Fixed(s.median) + " | " + Fixed(s.p90) + " | " + Fixed(s.min) + " | " +
           Fixed(s.max) + " | " + tail + " |";
}

}  // namespace bench
