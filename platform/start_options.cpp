/*
 * Turns the two start options into StartOptions, then puts them in force. read_start_option is
 * called for each option with its value, and apply_start_options afterwards. apply_start_options
 * changes the data folder or the clock only when that option was read, so the other keeps its
 * usual rules.
 */
#include "platform/start_options.h"

#include "platform/data_dir.h"

namespace dnv {

int read_start_option(const std::string& name, const std::string& value, StartOptions& opts, std::string& error) {
    if (name == "--data-dir") {
        std::string dir;
        if (!prepare_data_dir(value, dir)) {
            error = "--data-dir '" + value + "' is not a folder that can be created or written";
            return 0;
        }
        opts.data_dir = dir;
        return 1;
    }
    if (name == "--now") {
        ClockMoment moment;
        if (!parse_clock_moment(value, moment)) {
            error = "--now takes a moment as \"YYYY-MM-DD HH:MM[+HH:MM]\", not '" + value + "'";
            return 0;
        }
        opts.now = moment;
        return 1;
    }
    // -1 leaves opts and error untouched, so the caller can treat the option as its own.
    return -1;
}

void apply_start_options(const StartOptions& opts) {
    if (!opts.data_dir.empty()) set_data_dir(opts.data_dir);
    if (opts.now) set_fixed_now(*opts.now);
}

}  // namespace dnv
