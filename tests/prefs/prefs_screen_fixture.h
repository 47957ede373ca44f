// Shared by the preference screens' tests: the screen tests' base (a fresh
// data folder and fixed clock, the installation settings read from it, and
// the driver) and fresh process-wide preferences.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_fixture.h"
#include "platform/settings.h"
#include "prefs/preferences.h"
#include "store/record_file.h"
#include "support/screen_test.h"
#include "support/test_support.h"

namespace dnv::test {

class PrefsScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        preferences = Preferences{};
    }
    // Record 1 of the preferences file as stored.
    Bytes record1() const { return record_file_read_at(path(PREFS_FILE), 1); }
    // The preferences as the file holds them now.
    Preferences stored() const {
        Preferences p;
        p.alarm_sound = "(not loaded)";
        prefs_load(p);
        return p;
    }
    // Every file of the data folder with its bytes.
    std::vector<std::pair<std::string, Bytes>> folder_files() const;
};

inline std::vector<std::pair<std::string, Bytes>> PrefsScreenTest::folder_files() const {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir()))
        if (e.is_regular_file()) files.emplace_back(e.path().filename().string(), read_bytes(e.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

// The six fields of the default record as prefs_save writes them (53 bytes).
inline const char* const DEFAULT_SIX_HEX =
    "41 6C 61 72 6D 31 00 "                          // "Alarm1"
    "00 00 00 00 3F 00 00 00 "                       // day_start 0.0, day_end 0.5
    "4E 49 4C 00 "                                   // "NIL"
    "53 74 65 61 64 79 20 43 61 72 65 40 66 6F 72 40 45 76 65 72 79 20 44 61 79 00 "
    "BF F0 00 00 00 00 00 00";                       // mute_until -1.0

}  // namespace dnv::test
