// Figures of a series of measurements, and how the tables print them.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p90 = 0;  // nearest rank
    double min = 0;
    double max = 0;
};

Summary Summarise(std::vector<double> values);

// "12.34"; two decimals.
std::string Fixed(double value, int decimals = 2);
// "| label | median | p90 | min | max | tail |", or dashes when `values` is empty.
std::string SummaryRow(const std::string& label, const std::vector<double>& values, const std::string& tail);

}  // namespace bench
