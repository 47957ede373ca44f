// "Report..." from the main menu as a person uses it: the period chosen,
// the desktop's save dialog answered by keyboard, the PDF read back with
// poppler's pdftotext, and the desktop's viewer asked to open it.
#include "report/report_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "emergency/emergency_info.h"
#include "kit/message_box.h"
#include "log/log_entry.h"
#include "log/log_file.h"
#include "prompts/pick_date_screen.h"
#include "schedule/item.h"
#include "schedule/master_file.h"
#include "shell/main_screen.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "testkit/file_dialog_hand.h"

namespace dnv {
namespace {

constexpr int TODAY = 46082;  // 2026-03-01, the screen tests' day

class ReportScreenTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        ItemRecord aspirin;
        aspirin.name = "Aspirin 81mg";
        aspirin.start_day = TODAY - 100;
        aspirin.repeat_type = REPEAT_DAILY;
        aspirin.dose_times[0] = 8.0 / 24;
        ASSERT_GT(master_append(aspirin), 0);
        std::vector<LogEntry> log;
        for (int day : {TODAY - 50, TODAY - 20, TODAY - 1}) {
            LogEntry e;
            e.dose_day = day;
            e.dose_time = static_cast<float>(8.0 / 24);
            e.recorded_time = 8.1 / 24;
            e.taken_time = 8.1 / 24;
            e.name = aspirin.name;
            e.item_index = 1;
            log.push_back(e);
        }
        ASSERT_EQ(log_append(log), 1);
        ASSERT_EQ(emergency_ensure_file(), 1);
        ASSERT_EQ(emergency_save(4, "Penicillin", false), 1);
        ASSERT_EQ(emergency_save(2, "Private 4471", true), 1);

        // The desktop's viewer: an xdg-open of the test's own that notes
        // what it was asked to open.
        bin_ = dir() + "/bin";
        std::filesystem::create_directory(bin_);
        opened_ = dir() + "/opened.txt";
        const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened_ + "'\n";
        test::write_bytes(bin_ + "/xdg-open", Bytes(script.begin(), script.end()));
        std::filesystem::permissions(bin_ + "/xdg-open", std::filesystem::perms::owner_all);
        if (const char* p = std::getenv("PATH")) old_path_ = p;
        ::setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        test::ScreenTest::TearDown();
    }

    // "Report..." from the main menu; the report screen's own steps are
    // queued by the test.
    void report_from_menu() {
        driver.on(MAIN_SCREEN_DIALOG).menu(CMD_REPORT).key("Ctrl+Q");
        MainScreen st;
        run_main_screen(st);
    }
    std::string pdf_text(const std::string& pdf) {
        const auto run = test::run_program("/usr/bin/pdftotext", {"-layout", pdf, "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    const kit::Opening* last(int dialog) const {
        const kit::Opening* found = nullptr;
        for (const kit::Opening& o : driver.openings())
            if (o.dialog == dialog) found = &o;
        return found;
    }

    std::string bin_, opened_, old_path_;
};

// As it opens: the last 30 days, Enter saves; the report is offered to
// the viewer, which is asked to open that very file.
TEST_F(ReportScreenTest, TheLast30DaysAreSavedByEnterAndOpenedInTheViewer) {
    kit::FileDialogHand hand({{dir() + "/for-the-doctor", ""}});
    driver.on(REPORT_DIALOG)
        .read(REPORT_PERIOD, "period")
        .read(REPORT_FROM, "from")
        .read(REPORT_TO, "to")
        .key("Return");
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    report_from_menu();
    EXPECT_EQ(hand.failures(), std::vector<std::string>{});
    EXPECT_EQ(driver.value("period"), "Last 30 days");
    EXPECT_EQ(driver.value("from"), "01/31/2026");
    EXPECT_EQ(driver.value("to"), "03/01/2026");
    ASSERT_EQ(hand.seen().size(), 1u);
    EXPECT_EQ(hand.seen()[0].title, "Save Report");
    EXPECT_EQ(hand.seen()[0].name, "DNV-Report 2026-03-01.pdf");

    const std::string pdf = dir() + "/for-the-doctor.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("Aspirin 81mg"), std::string::npos) << text;
    EXPECT_EQ(text.find("Penicillin"), std::string::npos) << "emergency information only when ticked";
    EXPECT_EQ(text.find("Private 4471"), std::string::npos);
    ASSERT_NE(last(kit::MESSAGE_BOX), nullptr);
    EXPECT_EQ(last(kit::MESSAGE_BOX)->text, "Report saved as\n" + pdf + "\n\nOpen it now?");
    // The viewer starts on its own; it is given a moment to note its file.
    std::string asked;
    for (int i = 0; i < 200 && asked.empty(); ++i) {
        if (std::filesystem::exists(opened_)) {
            const Bytes b = test::read_bytes(opened_);
            asked.assign(b.begin(), b.end());
        }
        if (asked.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_NE(asked.find(pdf), std::string::npos) << asked;

    // dnv writes the same report for the same data and clock, byte for
    // byte but the creation date.
    const std::string by_dnv = dir() + "/by-dnv.pdf";
    const auto run = test::run_program(test::bin_dir() + "/dnv",
                                       {"report", by_dnv, "--data-dir", dir(), "--now", "2026-03-01 12:00"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto stripped = [](const std::string& file) {
        const Bytes bytes = test::read_bytes(file);
        return std::regex_replace(std::string(bytes.begin(), bytes.end()), std::regex("/CreationDate \\(D:[^)]*\\)"),
                                  "/CreationDate ()");
    };
    EXPECT_TRUE(stripped(pdf) == stripped(by_dnv)) << "the program's report and dnv's differ";
}

// Two dates of the person's own, a last day before the first refused, the
// emergency information ticked; "Cancel" on "Open it now?" opens nothing.
TEST_F(ReportScreenTest, TwoDatesOfTheirOwnWithTheEmergencyInformation) {
    kit::FileDialogHand hand({{dir() + "/feb.pdf", ""}});
    driver.on(REPORT_DIALOG)
        .pick(REPORT_PERIOD, "Between two dates")
        .press(REPORT_FROM)
        .press(REPORT_TO)
        .press(REPORT_SAVE)
        .press(REPORT_TO)
        .check(REPORT_EMERGENCY, true)
        .press(REPORT_SAVE);
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 2, 10});
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 2, 5});
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);  // the period refused
    driver.on(PICK_DATE_DIALOG).pick_date(PICK_DATE_CALENDAR, {2026, 2, 20});
    driver.on(kit::MESSAGE_BOX).press(kit::ID_CANCEL);
    report_from_menu();
    EXPECT_EQ(hand.failures(), std::vector<std::string>{});
    bool refused = false;
    for (const kit::Opening& o : driver.openings()) refused = refused || o.text == REPORT_BAD_PERIOD;
    EXPECT_TRUE(refused);

    const std::string text = pdf_text(dir() + "/feb.pdf");
    EXPECT_NE(text.find("Penicillin"), std::string::npos) << text;
    EXPECT_EQ(text.find("Private 4471"), std::string::npos) << "private categories never";
    EXPECT_FALSE(std::filesystem::exists(opened_)) << "not asked to open it";
}

TEST_F(ReportScreenTest, ACancelledSaveDialogLeavesTheScreenOpenAndWritesNothing) {
    kit::FileDialogHand hand({{"", "", true}});
    driver.on(REPORT_DIALOG)
        .press(REPORT_SAVE)
        .wait_for([&] { return hand.done(); }, "the save dialog cancelled")
        .key("Escape");
    report_from_menu();
    EXPECT_EQ(hand.failures(), std::vector<std::string>{});
    EXPECT_EQ(last(kit::MESSAGE_BOX), nullptr);
    for (const std::string& name : test::list_dir(dir())) EXPECT_EQ(name.find(".pdf"), std::string::npos) << name;
}

}  // namespace
}  // namespace dnv
