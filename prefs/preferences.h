// The user's preferences: record 1 of "DNVPref.pdb".
//
// Its layout is PREFERENCE_FIELDS below (codec: store/field_codec.h);
// defaults are those of a new Preferences: sound "Alarm1", day from 12:00 AM
// (0.0) to 12:00 PM (0.5), no PIN ("NIL", else four digits), the banner
// "Steady Care@for@Every Day" (three lines joined by "@"), no mute.
//
// A record made by prefs_ensure_file carries three more fields behind these
// (PREFERENCE_TAIL_FIELDS: a double -1.0, the byte "N", an int32 0) that
// nothing reads; prefs_save writes the six fields only, so the first save
// turns the 66-byte default record into 53 bytes. The reminder reads this
// file as stored, PIN included, so the PIN stays in the record as four
// plain digits.
#pragma once

#include <array>
#include <string>

#include "store/field_table.h"

namespace dnv {

constexpr const char* PREFS_FILE = "DNVPref.pdb";
constexpr double MUTE_OFF = -1.0;
constexpr double MUTE_ON = -2.0;
constexpr const char* NO_PIN = "NIL";
constexpr size_t ALARM_SOUND_MAX = 51;
constexpr size_t PIN_MAX = 4;
constexpr size_t BANNER_MAX = 70;
constexpr size_t BANNER_LINE_MAX = 20;

struct Preferences {
    std::string alarm_sound = "Alarm1";
    float day_start = 0.0f;
    float day_end = 0.5f;
    std::string pin = NO_PIN;
    std::string banner = "Steady Care@for@Every Day";
    double mute_until = MUTE_OFF;

    bool operator==(const Preferences&) const = default;
};

inline constexpr Field<Preferences> PREFERENCE_FIELDS[] = {
    {"alarm_sound", FieldType::TEXT, ALARM_SOUND_MAX, FieldMeaning::PLAIN, &Preferences::alarm_sound},
    {"day_start", FieldType::FLOAT32, 0, FieldMeaning::TIME_OF_DAY, &Preferences::day_start},
    {"day_end", FieldType::FLOAT32, 0, FieldMeaning::TIME_OF_DAY, &Preferences::day_end},
    {"pin", FieldType::TEXT, PIN_MAX, FieldMeaning::SECRET, &Preferences::pin},
    {"banner", FieldType::TEXT, BANNER_MAX, FieldMeaning::PLAIN, &Preferences::banner},
    // MUTE_OFF, MUTE_ON, or the local moment a timed mute ends
    {"mute_until", FieldType::DOUBLE, 0, FieldMeaning::MOMENT, &Preferences::mute_until},
};
static_assert(fields_consistent(std::span<const Field<Preferences>>(PREFERENCE_FIELDS)));

// The three fields a freshly made preferences record carries behind the
// six; their values are always these.
struct PreferenceTail {
    double extra_double = -1.0;
    char extra_flag = 'N';
    std::int32_t extra_int = 0;
};

inline constexpr Field<PreferenceTail> PREFERENCE_TAIL_FIELDS[] = {
    {"extra_double", FieldType::DOUBLE, 0, FieldMeaning::PLAIN, &PreferenceTail::extra_double},
    {"extra_flag", FieldType::LETTER, 0, FieldMeaning::PLAIN, &PreferenceTail::extra_flag},
    {"extra_int", FieldType::INT32, 0, FieldMeaning::PLAIN, &PreferenceTail::extra_int},
};
static_assert(fields_consistent(std::span<const Field<PreferenceTail>>(PREFERENCE_TAIL_FIELDS)));

// The process-wide preferences, filled by prefs_load and written by
// prefs_save. Only the user-interface thread touches them.
extern Preferences preferences;

// Creates "DNVPref.pdb" with the default record (plus its three extra
// fields) when it cannot be opened for update; an existing file is left as
// it is. 1 when the file exists afterwards.
[[nodiscard]] int prefs_ensure_file();

// Fills prefs from record 1 (texts cut to their limits). 0 and prefs
// unchanged when the file or the record cannot be read.
int prefs_load(Preferences& prefs);
int prefs_load();  // into `preferences`

// Writes the six fields of prefs over record 1, creating the file with the
// defaults first when it is missing. 1 on success.
[[nodiscard]] int prefs_save(const Preferences& prefs);
[[nodiscard]] int prefs_save();  // `preferences`

// The stored PIN alone: 1 and the PIN, or 0 when there is no preferences
// file or it holds no record (the lock then lets the program start).
[[nodiscard]] int prefs_read_pin(std::string& pin);

// True when a PIN is set (anything but "NIL" or nothing).
bool pin_is_set(const std::string& pin);

// The banner's three lines: before the first "@", between the first and the
// second, and the rest. Missing lines are empty.
std::array<std::string, 3> banner_lines(const std::string& banner);

// Joins three lines with "@". An "@" inside a line would split it on the
// way back, so it is left out; each line is cut to 20 characters.
std::string banner_join(const std::array<std::string, 3>& lines);

}  // namespace dnv
