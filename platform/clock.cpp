#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace dnv {
namespace {

std::mutex g_clock_mutex;
bool g_env_read = false;
std::optional<ClockMoment> g_fixed;

constexpr Instant SECONDS_PER_DAY = 86400;
constexpr int UNIX_EPOCH_DAY = 25569;  // 1970-01-01 as a day number
// A zone's offset changes at most once in this window around any moment
// (real zones change twice a year at most); offsets lie within +-26 hours.
constexpr Instant PROBE_REACH = 2 * SECONDS_PER_DAY;

SystemTime system_time_of(const std::tm& tm) {
    SystemTime st;
    st.year = tm.tm_year + 1900;
    st.month = tm.tm_mon + 1;
    st.day = tm.tm_mday;
    st.day_of_week = tm.tm_wday;
    st.hour = tm.tm_hour;
    st.minute = tm.tm_min;
    st.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
    return st;
}

// The offset from UTC in force at instant t, in seconds east.
bool offset_at(Instant t, int& offset) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return false;
    offset = static_cast<int>(tm.tm_gmtoff);
    return true;
}

// The local calendar moment counted as if it were UTC: the instant it would
// be in a zone of offset 0.
bool local_as_utc(VariantTime v, Instant& out) {
    SystemTime st;
    if (!variant_to_system_time(v, st)) return false;
    const Instant day = day_from_civil(st.year, st.month, st.day) - UNIX_EPOCH_DAY;
    out = day * SECONDS_PER_DAY + st.hour * 3600 + st.minute * 60 + st.second;
    return true;
}

Instant fixed_instant(const ClockMoment& m) {
    Instant t = 0;
    if (m.has_offset) {
        if (local_as_utc(m.local, t)) return t - m.utc_offset;
        return 0;
    }
    local_moment_to_epoch(m.local, t);
    return t;
}

// Two digits at text[at], as a number; -1 when they are not digits.
int two_digits(const std::string& text, size_t at) {
    if (at + 2 > text.size()) return -1;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// The fixed moment, DOSANOVA_NOW read on first use. Call with the mutex held.
const std::optional<ClockMoment>& fixed_moment() {
    if (!g_env_read) {
        g_env_read = true;
        if (const char* env = std::getenv("DOSANOVA_NOW"); env && *env) {
            ClockMoment m;
            if (parse_clock_moment(env, m))
                g_fixed = m;
            else
                std::fprintf(stderr,
                             "dosanova: DOSANOVA_NOW=\"%s\" is not a moment "
                             "(YYYY-MM-DD HH:MM[:SS][+HH:MM]); using the wall clock\n",
                             env);
        }
    }
    return g_fixed;
}

}  // namespace

int parse_clock_moment(const std::string& text, ClockMoment& out) {
    // The offset, if any, is the tail after the time: "Z" or a sign and
    // HH:MM. A date alone takes no offset.
    std::string moment = text;
    ClockMoment m;
    if (moment.size() > 10) {
        if (moment.back() == 'Z') {
            moment.pop_back();
            m.has_offset = true;
        } else if (moment.size() >= 16 && (moment[moment.size() - 6] == '+' || moment[moment.size() - 6] == '-') &&
                   moment[moment.size() - 3] == ':') {
            const size_t at = moment.size() - 6;
            const int hours = two_digits(moment, at + 1);
            const int minutes = two_digits(moment, at + 4);
            if (hours < 0 || minutes < 0 || hours > 14 || minutes > 59) return 0;
            const int seconds = hours * 3600 + minutes * 60;
            m.utc_offset = moment[at] == '-' ? -seconds : seconds;
            m.has_offset = true;
            moment.resize(at);
        }
    }
    if (!parse_moment(moment, m.local)) return 0;
    // A date alone has no time to which an offset could belong.
    if (m.has_offset && moment.size() <= 10) return 0;
    out = m;
    return 1;
}

SystemTime wall_clock_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return system_time_of(tm);
}

Instant wall_clock_instant() { return static_cast<Instant>(std::time(nullptr)); }

void set_fixed_now(std::optional<VariantTime> moment) {
    std::lock_guard lock(g_clock_mutex);
    g_env_read = true;
    if (moment)
        g_fixed = ClockMoment{*moment, false, 0};
    else
        g_fixed.reset();
}

void set_fixed_now(const ClockMoment& moment) {
    std::lock_guard lock(g_clock_mutex);
    g_env_read = true;
    g_fixed = moment;
}

VariantTime now_variant() {
    std::optional<ClockMoment> fixed;
    {
        std::lock_guard lock(g_clock_mutex);
        fixed = fixed_moment();
    }
    if (fixed) {
        if (!fixed->has_offset) return fixed->local;
        VariantTime local = fixed->local;
        int offset = 0;
        epoch_to_local(fixed_instant(*fixed), local, offset);
        return local;
    }
    VariantTime v = 0;
    system_time_to_variant(wall_clock_local(), v);
    return v;
}

Instant now_instant() {
    std::optional<ClockMoment> fixed;
    {
        std::lock_guard lock(g_clock_mutex);
        fixed = fixed_moment();
    }
    return fixed ? fixed_instant(*fixed) : wall_clock_instant();
}

VariantTime now_whole_minute() {
    const VariantTime now = now_variant();
    SystemTime st;
    VariantTime out = now;
    if (!variant_to_system_time(now, st)) return now;
    st.second = 0;
    st.milliseconds = 0;
    return system_time_to_variant(st, out) ? out : now;
}

void sleep_ms(int ms) {
    struct timespec ts {};
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int local_moment_to_epoch(VariantTime v, Instant& out) {
    // Solve t + offset(t) = L for the instant t, L being the local moment
    // counted as UTC. Around L the zone has (at most) one offset before and
    // one after a change; each gives a candidate that holds when the offset
    // is really in force at it.
    Instant wanted = 0;
    if (!local_as_utc(v, wanted)) return 0;
    int before = 0, after = 0;
    if (!offset_at(wanted - PROBE_REACH, before) || !offset_at(wanted + PROBE_REACH, after)) return 0;
    bool found = false;
    Instant best = 0;
    for (const int offset : {before, after}) {
        const Instant t = wanted - offset;
        int actual = 0;
        if (offset_at(t, actual) && actual == offset && (!found || t < best)) {
            best = t;  // two passes: the earlier one
            found = true;
        }
    }
    if (!found) {
        // The local time falls in a gap: the clocks jumped from `before` to
        // `after` (after > before) at an instant between wanted - after and
        // wanted - before. Take that instant, the first one after the gap.
        Instant lo = wanted - after;   // still on the old offset
        Instant hi = wanted - before;  // already on the new one
        if (lo >= hi) return 0;
        while (hi - lo > 1) {
            const Instant mid = lo + (hi - lo) / 2;
            int actual = 0;
            if (!offset_at(mid, actual)) return 0;
            (actual == before ? lo : hi) = mid;
        }
        best = hi;
    }
    out = best;
    return 1;
}

int epoch_to_local(Instant t, VariantTime& local, int& utc_offset) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    VariantTime v = 0;
    if (!system_time_to_variant(system_time_of(tm), v)) return 0;
    local = v;
    utc_offset = static_cast<int>(tm.tm_gmtoff);
    return 1;
}

std::string format_instant(Instant t) {
    VariantTime local = 0;
    int offset = 0;
    if (!epoch_to_local(t, local, offset)) return "invalid";
    const int magnitude = offset < 0 ? -offset : offset;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
    return format_moment(local) + zone;
}

}  // namespace dnv
