// The options both programs take at start: the data folder (--data-dir,
// else DOSANOVA_DATA_DIR, else the usual folder) and the clock (--now, else
// DOSANOVA_NOW, else the wall clock).
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace dnv {

struct StartOptions {
    std::string data_dir;  // absolute and created; empty: the usual rules
    std::optional<ClockMoment> now;
};

// Reads one option with its value. 1 when `name` is "--data-dir" or "--now"
// and the value is good; 0 with a one-line message in `error` when the
// value is not; -1 when `name` is neither (nothing changed).
int read_start_option(const std::string& name, const std::string& value, StartOptions& opts, std::string& error);

// Puts the options in force for this process.
void apply_start_options(const StartOptions& opts);

}  // namespace dnv
