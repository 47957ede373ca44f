// "Save Log As..." from the main menu: the desktop's save dialog answered
// by keyboard, the file read back, and what the person is told.
#include "log/save_log_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/message_box.h"
#include "log/log_export.h"
#include "log/log_screen_fixture.h"
#include "shell/main_screen.h"
#include "testkit/file_dialog_hand.h"

namespace dnv {
namespace {

class SaveLogScreenTest : public test::ScreenTest {
protected:
    // Chooses "Save Log As..." from the main menu, the dialog answered by
    // `hand`, then ends the main screen.
    void save_from_menu(kit::FileDialogHand& hand) {
        driver.on(MAIN_SCREEN_DIALOG)
            .menu(CMD_SAVE_LOG_AS)
            .wait_for([&] { return hand.done(); }, "the save dialog answered and closed")
            .key("Ctrl+Q");
        MainScreen st;
        run_main_screen(st);
        EXPECT_EQ(hand.failures(), std::vector<std::string>{});
    }
    std::string text_of(const std::string& file) {
        const Bytes b = test::read_bytes(file);
        return std::string(b.begin(), b.end());
    }
    // The last message box, or null; `after` openings are passed over.
    const kit::Opening* message(size_t after = 0) const {
        const kit::Opening* last = nullptr;
        for (size_t i = after; i < driver.openings().size(); ++i)
            if (driver.openings()[i].dialog == kit::MESSAGE_BOX) last = &driver.openings()[i];
        return last;
    }
};

TEST_F(SaveLogScreenTest, AnEmptyLogSaysSoAndAsksNothing) {
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    kit::FileDialogHand hand({});
    save_from_menu(hand);
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->text, "No entries found");
    EXPECT_TRUE(hand.seen().empty());
}

// Each format as the person picks it in the dialog, the file read back.
TEST_F(SaveLogScreenTest, TheLogIsSavedInTheFormatChosen) {
    test::append_log_entries({test::log_entry("Aspirin", LOG_TAKEN), test::log_entry("Iron, 65 mg", LOG_MISSED)});
    std::string spreadsheet, csv;
    ASSERT_EQ(log_export_text(spreadsheet), 1);
    ASSERT_EQ(log_export_text(csv, ExportFormat::CSV), 1);
    const std::string out = dir() + "/out";
    std::filesystem::create_directory(out);
    struct Case {
        const char* what;
        kit::FileDialogAnswer answer;
        std::string file;
        const std::string& content;
    };
    const Case cases[] = {
        {"the offered type, a name without suffix", {out + "/mine", ""}, out + "/mine.xls", spreadsheet},
        {"CSV chosen in the type box", {out + "/for-excel", "CSV"}, out + "/for-excel.csv", csv},
        {"a .csv name with the offered type", {out + "/typed.csv", ""}, out + "/typed.csv", csv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t seen_before = driver.openings().size();
        driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
        kit::FileDialogHand hand({c.answer});
        save_from_menu(hand);
        ASSERT_EQ(hand.seen().size(), 1u);
        EXPECT_EQ(hand.seen()[0].title, "Save Log As");
        EXPECT_EQ(hand.seen()[0].name, "DNV-Log 3-01-26.xls");
        EXPECT_EQ(hand.seen()[0].types, (std::vector<std::string>{"Spreadsheet text (*.xls)", "CSV (*.csv)"}));
        EXPECT_EQ(text_of(c.file), c.content);
        ASSERT_NE(message(seen_before), nullptr);
        EXPECT_EQ(message(seen_before)->caption, "Save Log As");
        EXPECT_EQ(message(seen_before)->text, "Log saved as\n" + c.file);
    }
    EXPECT_EQ(test::list_dir(out), (std::vector<std::string>{"for-excel.csv", "mine.xls", "typed.csv"}));
}

TEST_F(SaveLogScreenTest, ACancelledDialogWritesNothingAndAFailedSaveSaysSo) {
    test::append_log_entries({test::log_entry("Aspirin", LOG_TAKEN)});
    const auto before = test::list_dir(dir());
    {
        kit::FileDialogHand hand({{"", "", true}});
        save_from_menu(hand);
        EXPECT_EQ(message(), nullptr);
        EXPECT_EQ(test::list_dir(dir()), before);
    }
    // A folder that is not there: the file cannot be written, and the
    // person is told, with nothing left behind.
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    {
        kit::FileDialogHand hand({{dir() + "/sub/none.csv", ""}});
        save_from_menu(hand);
    }
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->text, "The log could not be saved as\n" + dir() + "/sub/none.csv");
    EXPECT_FALSE(std::filesystem::exists(dir() + "/sub"));
}

}  // namespace
}  // namespace dnv
