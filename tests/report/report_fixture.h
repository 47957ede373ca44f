// A person's data files for the report's tests, written through the
// program's own writers: four medications of different schedules, a to-do,
// a month of log entries, and emergency information with a private
// category.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "log/log_entry.h"
#include "log/log_file.h"
#include "platform/variant_time.h"
#include "schedule/item.h"
#include "schedule/master_file.h"

namespace dnv::test {

// The day the sample's clock stands on: Monday 2026-03-30.
inline int report_today() { return day_from_civil(2026, 3, 30); }

inline ItemRecord report_med(const std::string& name, int frequency, std::array<double, 6> times) {
    ItemRecord it;
    it.name = name;
    it.frequency = frequency;
    it.dose_times = times;
    it.start_day = report_today() - 60;
    it.repeat_type = REPEAT_DAILY;
    return it;
}

inline LogEntry report_entry(const std::string& name, int day, double dose_time, char status,
                             const std::string& reason = "", const std::string& notes = "") {
    LogEntry e;
    e.dose_day = day;
    e.dose_time = static_cast<float>(dose_time);
    e.recorded_time = dose_time;
    e.taken_time = status == LOG_TAKEN || status == LOG_CORRECTED ? dose_time + 0.01 : -1.0;
    e.name = name;
    e.status = status;
    e.reason = reason;
    e.notes = notes;
    return e;
}

// The sample's texts that the report must or must not show.
constexpr const char* PRIVATE_TEXT = "Secret condition XQ-17";
constexpr const char* ALLERGY_TEXT = "Penicillin (hives)";
constexpr const char* PATIENT_NAME = "Jane Q. Patient";

inline void write_report_sample() {
    const int today = report_today();
    ItemRecord lis = report_med("Lisinopril 10mg", 1, {8.0 / 24, 0, 0, 0, 0, 0});
    lis.dose_text = "1";
    lis.dose_unit = "Tablet";
    lis.take_with = "Water";
    lis.purpose = "Blood pressure";
    lis.rx_number = "RX-4411";
    lis.doctor = "Dr. Ames";
    lis.doctor_phone = "555-0100";
    lis.pharmacy_phone = "555-0199";
    lis.pill_count = 28;
    lis.refill_by = today + 20;
    ItemRecord met = report_med("Metformin 500mg", 2, {20.0 / 24, 8.0 / 24, 0, 0, 0, 0});  // stored evening first
    met.dose_text = "2";
    met.pill_count = 40;
    met.repeat_type = REPEAT_WEEKLY;
    met.repeat_weekdays = 0x22;  // Monday and Friday
    ItemRecord alb = report_med("Albuterol", FREQ_HOURLY, {8.0 / 24, 4.0, 12.0, 0, 0, 0});
    alb.dose_verb = "Inhale";
    alb.dose_unit = "Puffs";
    ItemRecord zyr = report_med("Zyrtec \xBD" "dose", FREQ_AS_NEEDED, {0, 0, 0, 0, 0, 0});  // 0xBD: one half
    zyr.as_needed = 1;
    zyr.otc_or_no_log = 1;
    ItemRecord walk = report_med("Evening walk", 1, {18.0 / 24, 0, 0, 0, 0, 0});
    walk.is_medication = 0;
    // Written out of name order: the report sorts as the list does.
    for (const ItemRecord& it : {met, walk, zyr, lis, alb}) ASSERT_GT(master_append(it), 0);

    std::vector<LogEntry> log;
    // Before the period: never counted.
    log.push_back(report_entry("Lisinopril 10mg", today - 40, 8.0 / 24, LOG_MISSED));
    for (int d = today - 9; d <= today; ++d) {
        if (d == today - 5) continue;  // a day with nothing logged
        // Lisinopril: taken but on day today-3, which is missed (0%).
        log.push_back(report_entry("Lisinopril 10mg", d, 8.0 / 24, d == today - 3 ? LOG_MISSED : LOG_TAKEN));
        // Metformin: the evening dose declined every other day.
        log.push_back(report_entry("Metformin 500mg", d, 8.0 / 24, d == today - 3 ? LOG_DECLINED : LOG_TAKEN));
        const bool declined = d % 2 || d == today - 3;
        log.push_back(report_entry("Metformin 500mg", d, 20.0 / 24, declined ? LOG_DECLINED : LOG_CORRECTED,
                                   declined ? "Forgot" : "", declined ? "" : "Taken late\r\nafter dinner"));
    }
    // A medication deleted since, and a to-do: neither is in the list.
    log.push_back(report_entry("Old cough syrup", today - 2, 9.0 / 24, LOG_TAKEN));
    LogEntry todo = report_entry("Evening walk", today - 1, 18.0 / 24, LOG_TAKEN);
    todo.kind = LOG_TODO;
    log.push_back(todo);
    ASSERT_EQ(log_append(log), 1);

    ASSERT_EQ(emergency_ensure_file(), 1);
    ASSERT_EQ(emergency_save(0, std::string(PATIENT_NAME) + "\r\n12 Elm Street", false), 1);
    ASSERT_EQ(emergency_save(2, PRIVATE_TEXT, true), 1);
    ASSERT_EQ(emergency_save(4, ALLERGY_TEXT, false), 1);
}

// A log of `count` medication entries, one every few hours, its newest on
// the sample's day; about one in eight missed.
inline std::vector<LogEntry> long_log(int count) {
    std::vector<LogEntry> log;
    const int per_day = 4;
    const int days = (count + per_day - 1) / per_day;
    for (int k = 0; k < count; ++k) {
        const int day = report_today() - days + 1 + k / per_day;
        LogEntry e = report_entry(k % 3 ? "Lisinopril 10mg" : "Metformin 500mg", day, (6.0 + 4 * (k % per_day)) / 24,
                                  k % 8 ? LOG_TAKEN : LOG_MISSED, k % 8 ? "" : "Asleep",
                                  k % 5 ? "" : "Felt dizzy in the morning, took it with food afterwards");
        log.push_back(e);
    }
    return log;
}

}  // namespace dnv::test
