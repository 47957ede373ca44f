/*
 * Formats a VariantTime by walking the picture in runs of one repeated character. Each run of a
 * picture letter becomes one field of the converted SystemTime, a quoted span is copied without
 * its quotes, and any other run is copied as it stands.
 */
#include "platform/time_format.h"

#include <cstdio>

namespace dnv {

std::string format_picture(VariantTime moment, const std::string& picture) {
    SystemTime st;
    // A moment the conversion rejects gives "" whatever the picture.
    if (!variant_to_system_time(moment, st)) return {};
    static constexpr const char* WEEKDAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string out;
    size_t i = 0;
    auto number = [&out](int value, bool two_digits) {
        char buf[16];
        std::snprintf(buf, sizeof buf, two_digits ? "%02d" : "%d", value);
        out += buf;
    };
    while (i < picture.size()) {
        const char ch = picture[i];
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == ch) ++run;
        if (ch == '\'') {
            // The span ends at the next quote. Without one, the rest of the picture is copied and
            // i passes the end. Two quotes in a row copy nothing.
            size_t close = picture.find('\'', i + 1);
            if (close == std::string::npos) close = picture.size();
            out += picture.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        // Hour 0 shows as 12, and hour 13 as 1.
        const int hour12 = st.hour % 12 == 0 ? 12 : st.hour % 12;
        switch (ch) {
            case 'h': number(hour12, run >= 2); break;
            case 'H': number(st.hour, run >= 2); break;
            case 'm': number(st.minute, run >= 2); break;
            case 's': number(st.second, run >= 2); break;
            case 't': out += st.hour < 12 ? (run >= 2 ? "AM" : "A") : (run >= 2 ? "PM" : "P"); break;
            case 'd':
                if (run >= 3)
                    out += WEEKDAYS[st.day_of_week];
                else
                    number(st.day, run == 2);
                break;
            case 'M': number(st.month, run >= 2); break;
            case 'y':
                if (run >= 3)
                    number(st.year, false);
                else
                    number(st.year % 100, true);
                break;
            // Any other character, unknown letters included, is copied as often as it repeats.
            default: out.append(run, ch); break;
        }
        i += run;
    }
    return out;
}

}  // namespace dnv
