#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct SensitivityOptions
{
    QString file;
    int record = 1;                    // counted from 1
    std::optional<std::uint64_t> seed; // from the clock when absent
    QString rangesFile;                // empty: the window's ranges for the record
    bool ranking = false;              // print the inputs' shares of the spread instead
};

// `korvane-batch sensitivity`: one 50,000-trial run for one record, printed as CSV: its figures,
// or with `ranking` the inputs by their share of the burst count's spread. Returns the exit code: 1
// when the file, the record or a range cannot be read or the run fails, else 0.
int RunSensitivity(const SensitivityOptions& options);
