// The banner's password prompt (dialog 145) and editor (dialog 146), opened
// from the Preferences screen's "Banner".
#pragma once

namespace dnv {

constexpr int BANNER_PASSWORD_DIALOG = 145;
constexpr int BANNER_EDITOR_DIALOG = 146;
constexpr int BANNER_OK = 1025;            // "OK" of both
constexpr int BANNER_PASSWORD_BOX = 1092;  // shown as asterisks
constexpr int BANNER_LINE_1 = 1092;        // the editor's three lines
constexpr int BANNER_LINE_2 = 1093;
constexpr int BANNER_LINE_3 = 1094;

// The password prompt; opens the banner editor when the installation's
// banner password is typed, and closes silently otherwise.
void banner_password_prompt();

// The banner editor: three lines of the process-wide preferences' banner,
// saved on "OK".
void banner_editor();

}  // namespace dnv
