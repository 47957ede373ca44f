// The emergency information file: its eleven records, saving a category and
// the text a paramedic reads.
#include "emergency/emergency_info.h"

#include <gtest/gtest.h>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The separator the view text puts after each heading and after each body: CRLF, 48 dashes, CRLF.
const std::string DASH_LINE = "\r\n" + std::string(48, '-') + "\r\n";

class EmergencyTest : public test::DataDirTest {};

TEST_F(EmergencyTest, TheFileIsMadeWithElevenNeverSavedRecords) {
    EXPECT_EQ(emergency_view_text(), "") << "before the editor ever opened";
    ASSERT_EQ(emergency_ensure_file(), 1);
    auto f = record_file_open(path(EMERGENCY_FILE), OPEN_READ);
    ASSERT_TRUE(f);
    EXPECT_EQ(record_file_count(*f), 11);
    record_file_close(f);
    EmergencyCategory c{"x", "y", "z"};
    // c starts with non-empty fields, so reading the last record (index 10) must overwrite all
    // three with the empty default for the comparison below to pass.
    ASSERT_EQ(emergency_read(10, c), 1);
    EXPECT_EQ(c, EmergencyCategory{});
    const Bytes before = test::read_bytes(path(EMERGENCY_FILE));
    EXPECT_EQ(emergency_ensure_file(), 1);
    EXPECT_EQ(test::read_bytes(path(EMERGENCY_FILE)), before) << "a file with records stays as it is";
}

TEST_F(EmergencyTest, SavingStoresTitleTextAndMark) {
    struct Case {
        const char* what;
        int k;
        std::string text;
        bool private_mark;
        EmergencyCategory stored;
    } cases[] = {
        {"shown", 4, "Penicillin", false, {"ALLERGIES", "Penicillin", "No"}},
        {"private", 5, "Anna 555-0100", true, {"NEXT OF KIN", "Anna 555-0100", "Yes"}},
        {"empty text is never private", 0, "", true, {"PATIENT INFORMATION", "", "No"}},
        {"1023 characters whole", 10, std::string(1023, 'x'), false, {"OTHER INFORMATIONS", std::string(1023, 'x'), "No"}},
    };
    for (const Case& c : cases) {
        // Each case saves, then reads back the title chosen by index k, the text, and the mark as
        // "Yes" or "No"; an empty text stores "No" even when marked private.
        ASSERT_EQ(emergency_save(c.k, c.text, c.private_mark), 1) << c.what;
        EmergencyCategory read;
        ASSERT_EQ(emergency_read(c.k, read), 1);
        EXPECT_EQ(read, c.stored) << c.what;
    }
    // The eleven records are indexes 0 to 10, so 11 is out of range and the save returns 0.
    EXPECT_EQ(emergency_save(11, "x", false), 0);
}

TEST_F(EmergencyTest, ViewShowsSavedPublicCategoriesInListOrder) {
    // Saved out of order; one private, one emptied.
    ASSERT_EQ(emergency_save(4, "Penicillin\r\nPeanuts", false), 1);
    ASSERT_EQ(emergency_save(1, "Aspirin 81mg", false), 1);
    ASSERT_EQ(emergency_save(5, "Anna", true), 1);
    ASSERT_EQ(emergency_save(2, "", true), 1);
    // The default view goes by index, so 1 comes before 4 although 4 was saved first; 5 is left
    // out as private and 2 as empty, and each body gains a trailing CRLF.
    const std::string expected = "* CURRENT MEDICATIONS *" + DASH_LINE + "Aspirin 81mg\r\n\r\n" + DASH_LINE +
                                 "* ALLERGIES *" + DASH_LINE + "Penicillin\r\nPeanuts\r\n\r\n" + DASH_LINE;
    EXPECT_EQ(emergency_view_text(), expected);
    // Passing true includes private categories, still in index order, so NEXT OF KIN (5) follows
    // ALLERGIES (4).
    const std::string all = emergency_view_text(true);
    EXPECT_NE(all.find("* NEXT OF KIN *" + DASH_LINE + "Anna"), std::string::npos);
    EXPECT_LT(all.find("ALLERGIES"), all.find("NEXT OF KIN"));
}

TEST_F(EmergencyTest, SavingRecreatesAVanishedFile) {
    ASSERT_EQ(emergency_save(4, "Penicillin", false), 1);
    std::remove(path(EMERGENCY_FILE).c_str());
    // The save rebuilds all eleven records, so the ALLERGIES text saved before the removal is gone
    // and only DOCTOR LIST is shown.
    ASSERT_EQ(emergency_save(6, "Dr Lee", false), 1);
    auto f = record_file_open(path(EMERGENCY_FILE), OPEN_READ);
    EXPECT_EQ(record_file_count(*f), 11);
    record_file_close(f);
    EXPECT_EQ(emergency_view_text(), "* DOCTOR LIST *" + DASH_LINE + "Dr Lee\r\n\r\n" + DASH_LINE);
}

}  // namespace
}  // namespace dnv
