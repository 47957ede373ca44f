// The Preferences screen (dialog 137): the alarm sound, the start and end
// of the person's day, the start-up PIN and the way to the banner editor.
// It has no cancel: "OK" saves and closes.
#pragma once

namespace dnv {

constexpr int PREFERENCES_DIALOG = 137;
constexpr int PREFS_SOUND_LABEL = 1090;
constexpr int PREFS_SOUND_LIST = 1091;   // drop-down list of the alarm sounds
constexpr int PREFS_START_LABEL = 1085;  // "Start of day:"; the time box is painted beside it
constexpr int PREFS_END_LABEL = 1086;    // "End of day:"
constexpr int PREFS_SECURITY = 1088;     // check box
constexpr int PREFS_PIN_LABEL = 1087;
constexpr int PREFS_PIN_BOX = 1103;      // four digits, shown as asterisks
constexpr int PREFS_PIN_LINE = 1095;     // the PIN box's underline
constexpr int PREFS_OK = 1094;
constexpr int PREFS_BANNER = 1102;
// Painted parts as controls (kit::area), tapped by Enter or Space.
constexpr int PREFS_START_AREA = 1300;  // "Start of day": the time picker
constexpr int PREFS_END_AREA = 1301;    // "End of day"
constexpr int PREFS_TIPS_AREA = 1302;

// Opens the Preferences screen over the main screen; saves on "OK" (its
// only way out).
void preferences_screen();

}  // namespace dnv
