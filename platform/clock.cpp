#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace dnv {
namespace {

std::mutex g_clock_mutex;
bool g_env_read = false;
std::optional<VariantTime> g_fixed;

}  // namespace

SystemTime wall_clock_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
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

void set_fixed_now(std::optional<VariantTime> moment) {
    std::lock_guard lock(g_clock_mutex);
    g_env_read = true;
    g_fixed = moment;
}

VariantTime now_variant() {
    {
        std::lock_guard lock(g_clock_mutex);
        if (!g_env_read) {
            g_env_read = true;
            if (const char* env = std::getenv("DOSANOVA_NOW"); env && *env) {
                VariantTime v;
                if (parse_moment(env, v))
                    g_fixed = v;
                else
                    std::fprintf(stderr,
                                 "dosanova: DOSANOVA_NOW=\"%s\" is not a moment "
                                 "(YYYY-MM-DD HH:MM[:SS]); using the wall clock\n",
                                 env);
            }
        }
        if (g_fixed) return *g_fixed;
    }
    VariantTime v = 0;
    system_time_to_variant(wall_clock_local(), v);
    return v;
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

int local_moment_to_epoch(VariantTime v, long long& out) {
    SystemTime st;
    if (!variant_to_system_time(v, st)) return 0;
    std::tm tm{};
    tm.tm_year = st.year - 1900;
    tm.tm_mon = st.month - 1;
    tm.tm_mday = st.day;
    tm.tm_hour = st.hour;
    tm.tm_min = st.minute;
    tm.tm_sec = st.second;
    tm.tm_isdst = -1;  // let the time zone rules decide
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return 0;
    out = static_cast<long long>(t);
    return 1;
}

}  // namespace dnv
