// The beaming screens driven as a person: the main menu's three beam
// commands with their confirmations, the "Beam" of the entry screens'
// Record menu, the progress screen's Cancel in the middle of a transfer,
// and two installations (two data folders) beaming to each other over the
// loopback: this one's receive server with its progress screen and the log
// question, and another one's `dnv` on the other side.
//
// A second program on a receive port the first holds starts without a box
// and says in its beam screens that receiving is off, and why.
//
// Real links throughout: a test OBEX receiver (tests/support/obex_server.h)
// that records what arrives, `dnv beam` and `dnv receive` run as programs
// of their own, or a sender written here that stops half-way.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ir/beam_commands_screen.h"
#include "ir/beam_payload.h"
#include "ir/beam_progress_screen.h"
#include "ir/beam_receive.h"
#include "ir/confirm_beam_screen.h"
#include "ir/obex_packet.h"
#include "ir/received_file.h"
#include "ir/receive_state.h"
#include "kit/menus.h"
#include "kit/message_box.h"
#include "log/log_entry.h"
#include "log/log_export.h"
#include "log/log_fixture.h"
#include "meds/drug_entry_screen.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/text.h"
#include "platform/transport_tcp.h"
#include "prefs/preferences.h"
#include "prompts/ask_box_screen.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "shell/main_screen.h"
#include "shell/receive_service.h"
#include "shell/startup.h"
#include "store/record_file.h"
#include "support/obex_server.h"
#include "support/screen_test.h"
#include "support/test_support.h"
#include "support/without_modules.h"
#include "testkit/driver.h"
#include "picks/pick_lists.h"
#include "todo/todo_entry_screen.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

constexpr kit::Point RECORD_TAP{25, 10};
// Bounds a broken run; not a measurement.
constexpr auto PATIENCE = std::chrono::seconds(30);
constexpr int PATIENCE_MS = 30000;

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A free loopback port: bound once by the system's choice, then let go.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Whether something listens on a loopback TCP port (the kernel's table;
// connecting to look would use up a server that takes one transfer).
bool listening_on(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) return true;
    }
    return false;
}

ItemRecord item(const std::string& name, bool medication) {
    ItemRecord it;
    it.name = name;
    it.is_medication = medication ? 1 : 0;
    return it;
}

class BeamScreenTest : public test::ScreenTest {
protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        preferences = Preferences{};
        ASSERT_EQ(ensure_pick_lists(), 1);
        // "record.txt" is made in a folder of its own under TMPDIR: one of
        // the test's, to see it go.
        tmp_ = test::make_temp_dir();
        if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        link_to(0);
        driver.set_watchdog_ms(30000);
    }
    void TearDown() override {
        EXPECT_EQ(payload_folders(), std::vector<std::string>{}) << "record.txt is gone with its folder";
        for (const std::string& name : test::list_dir(dir())) {
            EXPECT_NE(name, SHARE_NOTE_FILE) << "the note is deleted after its transfer";
            EXPECT_EQ(name.find(".xls"), std::string::npos) << "the log export is deleted once delivered";
            EXPECT_NE(name.rfind(RECEIVED_TEMP_PREFIX, 0), 0u) << name << " left behind";
        }
        if (old_tmpdir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        test::remove_tree(tmp_);
        test::ScreenTest::TearDown();
    }

    // What the beam of an item made under TMPDIR and left there.
    std::vector<std::string> payload_folders() const {
        std::vector<std::string> out;
        for (const std::string& name : test::list_dir(tmp_))
            if (name.rfind("dnv-beam-", 0) == 0) out.push_back(name);
        return out;
    }

    // The installation's settings: the device in range at `port` (none for
    // 0), this one's receive server on a port the system picks, and more
    // lines.
    void link_to(int port, const std::string& more = "") {
        std::string ini = "peer_port = 0\n" + more;
        if (port) ini += "peers = 127.0.0.1:" + std::to_string(port) + "\n";
        test::write_bytes(path(SETTINGS_FILE), text_bytes(ini));
        settings_reset();
    }

    // The person picks a command of the main screen's menu, then closes it.
    void from_main_menu(int command, const std::function<bool()>& ready = {}) {
        kit::Script& main = driver.on(MAIN_SCREEN_DIALOG);
        if (ready) main.wait_for(ready, "the other side ready");
        main.menu(command).key("Ctrl+Q");
        MainScreen st;
        run_main_screen(st);
    }
    // The progress screen: waits for `status`, reads the button, presses it.
    void progress_until(const std::string& status, const std::string& label = "button") {
        driver.on(BEAM_PROGRESS_DIALOG).wait_text(BEAM_STATUS, status).read(BEAM_BUTTON, label).press(BEAM_BUTTON);
    }
    void confirm(int button) { driver.on(CONFIRM_BEAM_DIALOG).press(button); }

    const kit::Opening* opening(int dialog, int nth = 0) const {
        for (const kit::Opening& o : driver.openings())
            if (o.dialog == dialog && nth-- == 0) return &o;
        return nullptr;
    }
    void add_items(const std::vector<ItemRecord>& items) {
        for (const ItemRecord& it : items) ASSERT_GT(master_append(it), 0);
    }

    std::string tmp_;
    std::string old_tmpdir_;
};

// ---- The main menu's commands ----

TEST_F(BeamScreenTest, BeamMedsAndToDosSendsTheMasterFileToAnotherDosanovaAndKeepsIt) {
    add_items({item("Aspirin 81mg", true), item("Walk 20 min", false)});
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    test::ObexServerScript script;
    script.connect_flags = PEER_MARKER;
    test::ObexTestServer server(script);
    link_to(server.port());
    confirm(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_DONE);
    from_main_menu(CMD_BEAM_ITEMS);
    server.finish();

    EXPECT_EQ(server.name(), "DNVMst.pdb@" + std::to_string(master.size()));
    EXPECT_EQ(server.body(), master);
    EXPECT_EQ(server.opcodes(), "80 02 82 81");
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master) << "the master file stays as it was";
    EXPECT_EQ(driver.value("button"), BEAM_BUTTON_OK);
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, kit::POPUP_MENU, CONFIRM_BEAM_DIALOG,
                                           BEAM_PROGRESS_DIALOG}));
    const kit::Opening& confirmation = *opening(CONFIRM_BEAM_DIALOG);
    EXPECT_EQ(confirmation.caption, "Beam Meds && ToDos");
    EXPECT_EQ(confirmation.text, "Beam all DNV Meds && ToDos to a receiving PDA.");
    // Centred over the main screen: 116 x 62 dialog units.
    const kit::Rect shown = opening(BEAM_PROGRESS_DIALOG)->rect;
    EXPECT_EQ(shown, kit::px((240 - kit::du(116)) / 2, (320 - kit::du(62)) / 2, kit::du(116), kit::du(62)));
}

TEST_F(BeamScreenTest, ADeviceWithoutTheProgramIsToldAndCancelCloses) {
    add_items({item("Aspirin 81mg", true)});
    test::ObexTestServer server;  // a plain OBEX device: flags 0x00
    link_to(server.port());
    confirm(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_NOT_A_PEER);
    from_main_menu(CMD_BEAM_ITEMS);
    server.finish();
    EXPECT_EQ(server.opcodes(), "80") << "nothing after CONNECT";
    EXPECT_EQ(driver.value("button"), BEAM_BUTTON_CANCEL);
}

TEST_F(BeamScreenTest, CancelOnAConfirmationStopsItsCommand) {
    add_items({item("Aspirin 81mg", true)});
    test::append_log_entries({LogEntry{}});
    struct Case {
        const char* name;
        int command;
        std::vector<int> buttons;  // pressed on each confirmation in turn
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"share, first", CMD_SHARE_INFO, {CONFIRM_BEAM_CANCEL}, {"Share DNV Info"}},
        {"share, second", CMD_SHARE_INFO, {CONFIRM_BEAM_ACTION, CONFIRM_BEAM_CANCEL},
         {"Share DNV Info", "Share DNV Info"}},
        {"log", CMD_BEAM_LOG, {CONFIRM_BEAM_CANCEL}, {"Beam Log"}},
        {"items", CMD_BEAM_ITEMS, {CONFIRM_BEAM_CANCEL}, {"Beam Meds && ToDos"}},
    };
    test::ObexServerScript script;
    script.connect_flags = PEER_MARKER;
    test::ObexTestServer server(script);
    link_to(server.port());
    for (const Case& c : cases) {
        const size_t first = driver.openings().size();
        for (int button : c.buttons) confirm(button);
        from_main_menu(c.command);
        std::vector<std::string> titles;
        for (size_t i = first; i < driver.openings().size(); ++i) {
            EXPECT_NE(driver.openings()[i].dialog, BEAM_PROGRESS_DIALOG) << c.name;
            if (driver.openings()[i].dialog == CONFIRM_BEAM_DIALOG) titles.push_back(driver.openings()[i].caption);
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_FALSE(file_exists(path(SHARE_NOTE_FILE))) << c.name << ": no note written";
    }
    server.finish();
    EXPECT_EQ(server.connections(), 0) << "nothing was sent";
}

TEST_F(BeamScreenTest, ShareDnvInfoBeamsTheNoteToAnObexDeviceAndDeletesIt) {
    test::ObexTestServer server;
    link_to(server.port(), "share_note_url = https://example.org/dnv?from=beam&lang=en\n");
    driver.on(CONFIRM_BEAM_DIALOG).read(CONFIRM_BEAM_MESSAGE, "first").press(CONFIRM_BEAM_ACTION);
    driver.on(CONFIRM_BEAM_DIALOG)
        .read(CONFIRM_BEAM_MESSAGE, "note")
        .read(CONFIRM_BEAM_ACTION, "action")
        .press(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_DONE);
    from_main_menu(CMD_SHARE_INFO);
    server.finish();

    const std::string note = share_note_text();
    EXPECT_NE(note.find("https://example.org/dnv?from=beam&lang=en"), std::string::npos);
    EXPECT_EQ(driver.value("first"), "Beam DNV Info message to a receiving PDA, IR-enabled PC, or laptop.");
    EXPECT_EQ(driver.value("note"), note) << "the address shown with its '&'";
    EXPECT_EQ(driver.value("action"), "Beam Note");
    EXPECT_EQ(server.name(), SHARE_NOTE_FILE);
    EXPECT_EQ(server.body(), text_bytes(utf8_to_cp1252(note)));
    EXPECT_FALSE(file_exists(path(SHARE_NOTE_FILE)));
}

TEST_F(BeamScreenTest, BeamLogSendsTheSpreadsheetExportOrNothingWithoutEntries) {
    test::ObexTestServer server;
    link_to(server.port());

    // No log: the confirmation, then nothing more.
    confirm(CONFIRM_BEAM_ACTION);
    from_main_menu(CMD_BEAM_LOG);
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, kit::POPUP_MENU, CONFIRM_BEAM_DIALOG}));
    EXPECT_EQ(opening(CONFIRM_BEAM_DIALOG)->text, "Beam Log to IR-enabled PC or laptop as .xls file.");

    LogEntry taken;
    taken.dose_day = whole_day(now_variant());
    taken.name = "Aspirin 81mg";
    taken.status = LOG_TAKEN;
    test::append_log_entries({taken});
    const std::string expected_at = test::make_temp_dir();
    ASSERT_EQ(log_export_to(expected_at + "/export.xls"), 1);
    const Bytes expected = test::read_bytes(expected_at + "/export.xls");
    test::remove_tree(expected_at);

    confirm(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_DONE);
    from_main_menu(CMD_BEAM_LOG);
    server.finish();
    EXPECT_EQ(server.name(), "DNV-Log 3-01-26.xls");
    EXPECT_EQ(server.body(), expected);
    EXPECT_TRUE(file_exists(path(LOG_FILE))) << "the log itself stays";
}

// With no device to take it, the export the person asked for is kept in
// the data folder, and a box says where.
TEST_F(BeamScreenTest, ABeamLogThatFailsKeepsItsFileAndSaysWhere) {
    const int port = test::free_loopback_port();
    ASSERT_GT(port, 0);
    link_to(port);  // nothing listens there
    LogEntry taken;
    taken.dose_day = whole_day(now_variant());
    taken.name = "Aspirin 81mg";
    test::append_log_entries({taken});

    confirm(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_FAILED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    from_main_menu(CMD_BEAM_LOG);
    const std::string kept = path("DNV-Log 3-01-26.xls");
    ASSERT_NE(opening(kit::MESSAGE_BOX), nullptr);
    EXPECT_EQ(opening(kit::MESSAGE_BOX)->caption, "Beam Log");
    EXPECT_EQ(opening(kit::MESSAGE_BOX)->text, "The log was not sent. It is kept as\n" + kept);
    std::string text;
    ASSERT_EQ(log_export_text(text), 1);
    EXPECT_EQ(test::read_bytes(kept), Bytes(text.begin(), text.end()));
    std::remove(kept.c_str());  // the others' teardown looks for exports left behind
}

// ---- The entry screens' "Beam" ----

TEST_F(BeamScreenTest, TheRecordMenusBeamSendsTheSavedItemAsRecordTxt) {
    struct Case {
        const char* name;
        int record;
        int dialog;
        int command;
        int done;
        int (*open)(int record);
    };
    const std::vector<Case> cases = {
        {"drug entry", 1, DRUG_ENTRY_DIALOG, CMD_BEAM_MED, DRUG_DONE, open_drug_entry},
        {"to-do entry", 2, TODO_ENTRY_DIALOG, CMD_BEAM_TODO, TODO_DONE, open_todo_entry},
    };
    add_items({item("Aspirin 81mg", true), item("Walk 20 min", false)});
    for (const Case& c : cases) {
        test::ObexServerScript script;
        script.connect_flags = PEER_MARKER;
        test::ObexTestServer server(script);
        link_to(server.port());
        driver.on(c.dialog).tap(RECORD_TAP.x, RECORD_TAP.y).press(c.done);
        driver.on(kit::POPUP_MENU).press(c.command);
        progress_until(BEAM_DONE);
        EXPECT_EQ(c.open(c.record), c.done) << c.name;
        server.finish();

        const Bytes stored = record_file_read_at(path(MASTER_FILE), c.record);
        ASSERT_FALSE(stored.empty()) << c.name;
        EXPECT_EQ(server.name(), "record.txt@" + std::to_string(stored.size())) << c.name;
        EXPECT_EQ(server.body(), stored) << c.name << ": the stored record, byte for byte";
        EXPECT_EQ(master_count(), 2) << c.name;
    }
}

TEST_F(BeamScreenTest, ARecordFileThatCannotBeMadeIsSaidAndNothingIsSent) {
    add_items({item("Aspirin 81mg", true)});
    test::ObexServerScript script;
    script.connect_flags = PEER_MARKER;
    test::ObexTestServer server(script);
    link_to(server.port());
    ::setenv("TMPDIR", (tmp_ + "/missing").c_str(), 1);  // no folder to make it in
    driver.on(DRUG_ENTRY_DIALOG).tap(RECORD_TAP.x, RECORD_TAP.y).press(DRUG_DONE);
    driver.on(kit::POPUP_MENU).press(CMD_BEAM_MED);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    EXPECT_EQ(open_drug_entry(1), DRUG_DONE);
    server.finish();
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(opening(BEAM_PROGRESS_DIALOG), nullptr);
    const kit::Opening& message = *opening(kit::MESSAGE_BOX);
    EXPECT_EQ(message.text, "File Creation Failed");
    EXPECT_EQ(message.caption, "Msg");
}

// ---- Cancel while a transfer runs ----

TEST_F(BeamScreenTest, CancelInTheMiddleStopsTheTransferAndLeavesNoFileBehind) {
    // The receiver has taken the file's data and answers no more: the
    // sender waits, the person cancels.
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::function<void()> start;
        std::string payload;  // the file that exists while it is sent
    };
    const std::vector<Case> cases = {
        {"the note", 0x00,
         [this] {
             confirm(CONFIRM_BEAM_ACTION);
             confirm(CONFIRM_BEAM_ACTION);
             from_main_menu(CMD_SHARE_INFO);
         },
         SHARE_NOTE_FILE},
        {"an item", PEER_MARKER,
         [this] {
             driver.on(DRUG_ENTRY_DIALOG).tap(RECORD_TAP.x, RECORD_TAP.y).press(DRUG_DONE);
             driver.on(kit::POPUP_MENU).press(CMD_BEAM_MED);
             open_drug_entry(1);
         },
         "record.txt"},
    };
    add_items({item("Aspirin 81mg", true)});
    for (const Case& c : cases) {
        std::atomic<bool> held{false};
        test::ObexServerScript script;
        script.connect_flags = c.flags;
        script.hold_at = 2;  // CONNECT, the name, then the data: no answer
        script.on_hold = [&] { held = true; };
        auto server = std::make_unique<test::ObexTestServer>(script);
        link_to(server->port());
        Bytes master_at_hold;
        bool payload_there = false;
        driver.on(BEAM_PROGRESS_DIALOG)
            .wait_for(
                [&] {
                    if (!held) return false;
                    master_at_hold = test::read_bytes(path(MASTER_FILE));
                    payload_there = file_exists(path(c.payload)) || !payload_folders().empty();
                    return true;
                },
                "the receiver holding the data")
            .read(BEAM_BUTTON, "button")
            .press(BEAM_BUTTON);
        c.start();
        server->finish();  // the sender has closed the link

        EXPECT_TRUE(payload_there) << c.name;
        EXPECT_EQ(driver.value("button"), BEAM_BUTTON_CANCEL) << c.name;
        EXPECT_EQ(server->opcodes(), "80 02 82") << c.name << ": nothing more after the cancel";
        EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master_at_hold) << c.name;
        EXPECT_FALSE(file_exists(path(SHARE_NOTE_FILE))) << c.name;
        EXPECT_EQ(payload_folders(), std::vector<std::string>{}) << c.name;
        const kit::Opening* progress = nullptr;
        for (const kit::Opening& o : driver.openings())
            if (o.dialog == BEAM_PROGRESS_DIALOG) progress = &o;
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->code, BEAM_BUTTON) << c.name;
    }
}

// While receiving is off, the first confirmation of each main-menu beam
// command says so and why, in a box grown upward with its buttons still at
// the bottom; while the server listens the box is as ever. Share's second
// confirmation, the note itself, carries none.
TEST_F(BeamScreenTest, WhileReceivingIsOffEachBeamCommandsConfirmationSaysWhy) {
    const std::string why = "Receiving is off: port 6650 is in use, likely by another Dosanova. Set a free peer_port "
                            "in Dosanova.ini.";
    struct Case {
        const char* name;
        int command;
        ReceiveStatus status;
        bool noted;
    };
    const Case cases[] = {
        {"share, off", CMD_SHARE_INFO, {ReceiveState::OFF, 0, why}, true},
        {"log, off", CMD_BEAM_LOG, {ReceiveState::OFF, 0, why}, true},
        {"items, off", CMD_BEAM_ITEMS, {ReceiveState::OFF, 0, why}, true},
        {"items, listening", CMD_BEAM_ITEMS, {ReceiveState::LISTENING, 6650, ""}, false},
        {"items, not started", CMD_BEAM_ITEMS, {ReceiveState::NOT_STARTED, 0, ""}, false},
    };
    const kit::Rect usual = kit::du(0, 96, 140, 87);
    const kit::Rect grown = kit::du(0, 56, 140, 127);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive_status_set(c.status);
        const size_t first = driver.openings().size();
        const std::string note = std::string("note, ") + c.name;
        kit::Script& box = driver.on(CONFIRM_BEAM_DIALOG);
        if (c.noted) box.read(CONFIRM_BEAM_NOTE, note);
        box.locate(CONFIRM_BEAM_CANCEL, "cancel").press(CONFIRM_BEAM_CANCEL);
        from_main_menu(c.command);
        const kit::Opening* confirmation = nullptr;
        for (size_t i = first; i < driver.openings().size(); ++i)
            if (driver.openings()[i].dialog == CONFIRM_BEAM_DIALOG) confirmation = &driver.openings()[i];
        ASSERT_NE(confirmation, nullptr);
        const kit::Rect box_rect = c.noted ? grown : usual;
        EXPECT_EQ(confirmation->rect, box_rect);
        // "Cancel" keeps its place at the bottom of the box.
        EXPECT_EQ(driver.rect("cancel"), kit::du(78, 72 + (c.noted ? 40 : 0), 40, 12));
        if (c.noted) {
            EXPECT_EQ(driver.value(note), why);
        }
    }
    // Without a note the control is not there to read.
    receive_status_set({ReceiveState::LISTENING, 6650, ""});
    driver.on(CONFIRM_BEAM_DIALOG).read(CONFIRM_BEAM_NOTE, "none").press(CONFIRM_BEAM_CANCEL);
    from_main_menu(CMD_BEAM_LOG);
    EXPECT_NE(take_failures().find(std::to_string(CONFIRM_BEAM_NOTE)), std::string::npos);

    // Share's note, the second confirmation, shows no reason.
    receive_status_set({ReceiveState::OFF, 0, why});
    driver.on(CONFIRM_BEAM_DIALOG).read(CONFIRM_BEAM_NOTE, "first").press(CONFIRM_BEAM_ACTION);
    driver.on(CONFIRM_BEAM_DIALOG).read(CONFIRM_BEAM_NOTE, "second").press(CONFIRM_BEAM_CANCEL);
    from_main_menu(CMD_SHARE_INFO);
    EXPECT_EQ(driver.value("first"), why);
    EXPECT_NE(take_failures().find(std::to_string(CONFIRM_BEAM_NOTE)), std::string::npos);
    receive_status_set({});
}

// ---- Two installations ----

// Another installation: a data folder of its own, with its own settings.
struct OtherInstallation {
    OtherInstallation() : dir(test::make_temp_dir()) {}
    ~OtherInstallation() { test::remove_tree(dir); }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // Runs dnv with this folder as its data folder.
    test::ProgramRun dnv(std::vector<std::string> args) const {
        args.push_back("--data-dir");
        args.push_back(dir);
        return test::run_program(test::bin_dir() + "/dnv", args, {"DOSANOVA_REMINDER=/bin/true"});
    }
    std::string dir;
};

// Item records written into another folder (the store writes into the data
// folder, so it is lent for the moment).
void write_items_into(const std::string& folder, const std::vector<ItemRecord>& items) {
    const std::string mine = data_dir();
    set_data_dir(folder);
    for (const ItemRecord& it : items) EXPECT_GT(master_append(it), 0);
    set_data_dir(mine);
}

std::vector<Bytes> records_of(const std::string& file) {
    std::vector<Bytes> out;
    auto f = record_file_open(file, OPEN_READ);
    if (!f) return out;
    for (int n = 1; n <= record_file_count(*f); ++n) out.push_back(record_file_read(*f, n));
    record_file_close(f);
    return out;
}

// Whether `got` holds the records of `want` in order, each as it was sent:
// an appended record keeps the bytes it came with, and the append adds its
// end mark (0x1A) after them.
::testing::AssertionResult same_records(const std::vector<Bytes>& got, const std::vector<Bytes>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " records, not " << want.size();
    for (size_t i = 0; i < got.size(); ++i) {
        Bytes sent = got[i];
        if (sent.size() == want[i].size() + 1 && sent.back() == 0x1A) sent.pop_back();
        if (sent != want[i])
            return ::testing::AssertionFailure() << "record " << i + 1 << ": " << test::hex(got[i]) << "\nnot "
                                                 << test::hex(want[i]);
    }
    return ::testing::AssertionSuccess();
}

class TwoInstallationsTest : public BeamScreenTest {
protected:
    // Runs the program as the person does (start-up, the main screen with
    // its receive server) while `sender` beams to it from another thread
    // once the server listens; the main screen waits for the progress
    // screen to come and go, then exits.
    void receive_while(const std::function<void(int port)>& sender) {
        std::thread other([&] {
            const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
            while (receive_service_port() == 0 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sender(receive_service_port());
        });
        driver.on(MAIN_SCREEN_DIALOG).wait_closed(BEAM_PROGRESS_DIALOG).menu(CMD_EXIT);
        EXPECT_EQ(run_shell({}), SHELL_EXITED);
        other.join();
        EXPECT_FALSE(receive_service_running());
    }
};

// Medications and to-dos beamed from another installation are added only
// once the person has said "Yes" to the question that names them; "No"
// adds nothing, closes the progress screen and tells the sender.
TEST_F(TwoInstallationsTest, MedsAndToDosBeamedFromAnotherAreAddedOnlyWithYes) {
    const struct {
        const char* name;
        int button;
        bool added;
    } cases[] = {{"Yes", ASK_BOX_FIRST, true}, {"No", ASK_BOX_SECOND, false}};
    add_items({item("Aspirin 81mg", true)});
    OtherInstallation other;
    write_items_into(other.dir, {item("Metformin 500mg", true), item("Check blood sugar", false)});
    const std::vector<Bytes> mine = records_of(path(MASTER_FILE));
    const std::vector<Bytes> theirs = records_of(other.file(MASTER_FILE));
    ASSERT_EQ(theirs.size(), 2u);
    for (const auto& c : cases) {
        std::remove(path(ACCESS_FILE).c_str());
        const size_t first = driver.openings().size();
        driver.on(ASK_BOX_DIALOG).press(c.button);
        if (c.added)
            progress_until("Meds & ToDos Received");
        else
            driver.on(BEAM_PROGRESS_DIALOG);  // out of sight while the question is asked; closes by itself
        test::ProgramRun beam;
        receive_while([&](int port) {
            beam = other.dnv({"beam", other.file(MASTER_FILE), "--peer", "--to", "127.0.0.1:" + std::to_string(port)});
        });

        const kit::Opening* question = nullptr;
        const kit::Opening* progress = nullptr;
        for (size_t i = first; i < driver.openings().size(); ++i) {
            if (driver.openings()[i].dialog == ASK_BOX_DIALOG) question = &driver.openings()[i];
            if (driver.openings()[i].dialog == BEAM_PROGRESS_DIALOG) progress = &driver.openings()[i];
        }
        ASSERT_NE(question, nullptr) << c.name;
        EXPECT_EQ(question->caption, "Beam");
        EXPECT_EQ(question->text,
                  "Add 1 medication and 1 to-do from 127.0.0.1?\r\nMetformin 500mg\r\nCheck blood sugar");
        ASSERT_NE(progress, nullptr) << c.name;
        if (c.added) {
            EXPECT_EQ(beam.status, 0) << beam.out << beam.err;
            std::vector<Bytes> expected = mine;
            expected.insert(expected.end(), theirs.begin(), theirs.end());
            EXPECT_TRUE(same_records(records_of(path(MASTER_FILE)), expected)) << "every record of theirs after mine";
            EXPECT_TRUE(file_exists(path(ACCESS_FILE))) << "the next alarm was handed off";
            EXPECT_EQ(driver.value("button"), BEAM_BUTTON_OK);
        } else {
            EXPECT_EQ(beam.status, 1) << beam.out << beam.err;
            EXPECT_EQ(test::lines_with(beam.out, BEAM_REFUSED), 1) << beam.out;
            EXPECT_EQ(records_of(path(MASTER_FILE)), mine) << "nothing added";
            EXPECT_EQ(progress->code, 0) << "the progress screen closed after the answer";
        }
        EXPECT_EQ(records_of(other.file(MASTER_FILE)), theirs) << "the sender's file stays";
        // Back to this installation's own items for the next case.
        std::remove(path(MASTER_FILE).c_str());
        add_items({item("Aspirin 81mg", true)});
    }
}

// Three connections that send nothing hold up no other installation: its
// transfer is asked about and added while they stay connected, and no
// progress screen opens for them.
TEST_F(TwoInstallationsTest, AnotherGetsThroughWhileThreeSilentPeersAreConnected) {
    OtherInstallation other;
    write_items_into(other.dir, {item("Metformin 500mg", true)});
    const std::vector<Bytes> theirs = records_of(other.file(MASTER_FILE));
    const size_t first = driver.openings().size();
    driver.on(ASK_BOX_DIALOG).press(ASK_BOX_FIRST);
    progress_until("Meds & ToDos Received");
    test::ProgramRun beam;
    std::vector<std::unique_ptr<Stream>> silent;
    receive_while([&](int port) {
        Settings link;
        TcpTransport transport(link);
        Device device;
        ASSERT_EQ(parse_peer("127.0.0.1:" + std::to_string(port), device), 1);
        for (int k = 0; k < 3; ++k) {
            LinkFailure why;
            silent.push_back(transport.connect(device, PEER_SERVICE, 5000, nullptr, why));
            ASSERT_TRUE(silent.back()) << why.text;
        }
        beam = other.dnv({"beam", other.file(MASTER_FILE), "--peer", "--to", "127.0.0.1:" + std::to_string(port)});
    });
    EXPECT_EQ(beam.status, 0) << beam.out << beam.err;
    EXPECT_TRUE(same_records(records_of(path(MASTER_FILE)), theirs));
    int progress_screens = 0;
    for (size_t i = first; i < driver.openings().size(); ++i)
        progress_screens += driver.openings()[i].dialog == BEAM_PROGRESS_DIALOG ? 1 : 0;
    EXPECT_EQ(progress_screens, 1) << "none for the silent ones";
    // The server's end closed them.
    for (auto& s : silent) {
        std::uint8_t byte = 0;
        s->set_timeout(PATIENCE_MS);
        EXPECT_EQ(s->receive(&byte, 1), 0);
    }
}

TEST_F(TwoInstallationsTest, ABeamedLogReplacesThisOneOnlyWithYes) {
    struct Case {
        const char* name;
        int button;
        bool replaced;
    };
    const std::vector<Case> cases = {{"No", ASK_BOX_SECOND, false}, {"Yes", ASK_BOX_FIRST, true}};
    LogEntry mine_entry;
    mine_entry.name = "Aspirin 81mg";
    mine_entry.status = LOG_TAKEN;
    test::append_log_entries({mine_entry});
    const Bytes mine = test::read_bytes(path(LOG_FILE));
    OtherInstallation other;
    LogEntry theirs_entry;
    theirs_entry.name = "Walk 20 min";
    theirs_entry.status = LOG_MISSED;
    theirs_entry.kind = LOG_TODO;
    {
        const std::string here = data_dir();
        set_data_dir(other.dir);
        std::remove(data_path(LOG_FILE).c_str());
        test::append_log_entries({theirs_entry, theirs_entry});
        set_data_dir(here);
    }
    const Bytes theirs = test::read_bytes(other.file(LOG_FILE));
    for (const Case& c : cases) {
        const size_t first = driver.openings().size();
        driver.on(BEAM_PROGRESS_DIALOG);  // out of sight while the question is asked; closes by itself
        driver.on(ASK_BOX_DIALOG).press(c.button);
        test::ProgramRun beam;
        receive_while([&](int port) {
            beam = other.dnv({"beam", other.file(LOG_FILE), "--peer", "--to", "127.0.0.1:" + std::to_string(port)});
        });
        EXPECT_EQ(beam.status, c.replaced ? 0 : 1) << c.name << beam.out << beam.err;
        EXPECT_EQ(test::lines_with(beam.out, c.replaced ? BEAM_DONE : BEAM_REFUSED), 1) << c.name << beam.out;
        EXPECT_EQ(test::read_bytes(path(LOG_FILE)), c.replaced ? theirs : mine) << c.name;
        const kit::Opening* question = nullptr;
        const kit::Opening* progress = nullptr;
        for (size_t i = first; i < driver.openings().size(); ++i) {
            if (driver.openings()[i].dialog == ASK_BOX_DIALOG) question = &driver.openings()[i];
            if (driver.openings()[i].dialog == BEAM_PROGRESS_DIALOG) progress = &driver.openings()[i];
        }
        ASSERT_NE(question, nullptr) << c.name;
        EXPECT_EQ(question->caption, "Beam");
        EXPECT_EQ(question->text,
                  "The DNV-log file already exixts. Do you want to replace it with the one you are about to "
                  "receive?");
        ASSERT_NE(progress, nullptr) << c.name;
        EXPECT_EQ(progress->code, 0) << c.name << ": the progress screen closed after the answer";
    }
}

TEST_F(TwoInstallationsTest, CancelWhileReceivingKeepsNothing) {
    // A sender that stops after its first body of a file it says is longer.
    add_items({item("Aspirin 81mg", true)});
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    std::atomic<bool> link_closed{false};
    std::atomic<bool> body_answered{false};
    driver.on(BEAM_PROGRESS_DIALOG)
        .wait_for([&] { return body_answered.load(); }, "the first body taken")
        .read(BEAM_STATUS, "status")
        .read(BEAM_BUTTON, "button")
        .press(BEAM_BUTTON);
    receive_while([&](int port) {
        Settings link;
        TcpTransport transport(link);
        LinkFailure why;
        Device device;
        ASSERT_EQ(parse_peer("127.0.0.1:" + std::to_string(port), device), 1);
        std::unique_ptr<Stream> stream = transport.connect(device, PEER_SERVICE, 5000, nullptr, why);
        ASSERT_TRUE(stream) << why.text;
        stream->set_timeout(30000);
        const Bytes body(10240, 0x5A);
        std::uint8_t answer[16];
        for (const Bytes& request : {obex_connect_request(PEER_MARKER), obex_put_name("DNVMst.pdb@30000"),
                                     obex_put_body(body.data(), body.size(), false)}) {
            ASSERT_EQ(stream->send(request.data(), request.size()), 1);
            // The whole answer: seven bytes to CONNECT, three to a PUT.
            const size_t want = request[0] == 0x80 ? 7 : 3;
            for (size_t got = 0; got < want;) {
                const long n = stream->receive(answer + got, want - got);
                ASSERT_GT(n, 0);
                got += static_cast<size_t>(n);
            }
            ASSERT_EQ(answer[0], request[0] == 0x80 ? 0xA0 : 0x90);
        }
        body_answered = true;
        // Nothing more is sent; the receiver's cancel closes the link.
        link_closed = stream->receive(answer, 1) <= 0;
    });

    EXPECT_TRUE(link_closed);
    EXPECT_EQ(driver.value("status"), RECEIVE_STATUS_RECEIVING);
    EXPECT_EQ(driver.value("button"), BEAM_BUTTON_CANCEL);
    EXPECT_FALSE(file_exists(path("Temp_DNVMst.pdb")));
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
}

TEST_F(TwoInstallationsTest, AConnectionBeforeTheFirstScreenWaitsForIt) {
    // The receive server starts before the main screen; a sender quick
    // enough to begin its transfer before any screen has opened is kept
    // waiting for the progress screen, not dropped.
    ASSERT_EQ(receive_service_start(), 1);
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (receive_service_port() == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(receive_service_port(), 0);
    Settings link;
    TcpTransport transport(link);
    LinkFailure why;
    Device device;
    ASSERT_EQ(parse_peer("127.0.0.1:" + std::to_string(receive_service_port()), device), 1);
    std::unique_ptr<Stream> stream = transport.connect(device, PEER_SERVICE, 5000, nullptr, why);
    ASSERT_TRUE(stream) << why.text;
    stream->set_timeout(5000);
    std::uint8_t answer[7];
    const Bytes connect = obex_connect_request(PEER_MARKER);
    ASSERT_EQ(stream->send(connect.data(), connect.size()), 1);
    for (size_t got = 0; got < sizeof answer;) {
        const long n = stream->receive(answer + got, sizeof answer - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    const Bytes name = obex_put_name("DNVMst.pdb@100");
    ASSERT_EQ(stream->send(name.data(), name.size()), 1);
    // The name's answer comes from the progress screen, which cannot open
    // while this test holds the user-interface thread: the link stays open.
    stream->set_timeout(1500);
    EXPECT_LE(stream->receive(answer, 1), 0);
    EXPECT_EQ(stream->failure().error, LinkError::TIMED_OUT) << stream->failure().text;
    stream->close();
    receive_service_stop();
}

TEST_F(TwoInstallationsTest, MedsAndToDosBeamedFromHereAreAddedThere) {
    add_items({item("Aspirin 81mg", true), item("Walk 20 min", false)});
    const std::vector<Bytes> mine = records_of(path(MASTER_FILE));
    OtherInstallation other;
    write_items_into(other.dir, {item("Metformin 500mg", true)});
    const std::vector<Bytes> theirs = records_of(other.file(MASTER_FILE));
    const int port = free_port();
    ASSERT_GT(port, 0);
    test::write_bytes(other.file(SETTINGS_FILE), text_bytes("peer_port = " + std::to_string(port) + "\n"));
    link_to(port);

    test::ProgramRun received;
    std::thread receiver([&] { received = other.dnv({"receive", "--once", "--yes"}); });
    confirm(CONFIRM_BEAM_ACTION);
    progress_until(BEAM_DONE);
    from_main_menu(CMD_BEAM_ITEMS, [port] { return listening_on(port); });
    receiver.join();

    EXPECT_EQ(received.status, 0) << received.out << received.err;
    std::vector<Bytes> expected = theirs;
    expected.insert(expected.end(), mine.begin(), mine.end());
    EXPECT_TRUE(same_records(records_of(other.file(MASTER_FILE)), expected));
    EXPECT_EQ(records_of(path(MASTER_FILE)), mine);
}

// Polls until `done` holds or the patience has run out; its last answer.
bool eventually(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Two programs on two data folders set to the same receive port: the first
// takes the port and goes on receiving; the second starts as ever, without
// a box in the way, says in one line on standard error that receiving is
// off and why, and its beam commands' confirmations say the same. The
// second is met twice: as the program `dosanova` itself, and as the
// program's start-up run here, where the driver sees every screen.
TEST_F(TwoInstallationsTest, ASecondDosanovaOnATakenPortStartsWithoutABoxAndSaysReceivingIsOff) {
    const int port = free_port();
    ASSERT_GT(port, 0);
    const std::string ini = "peer_port = " + std::to_string(port) + "\n";
    const std::string why = "Receiving is off: port " + std::to_string(port) +
                            " is in use, likely by another Dosanova. Set a free peer_port in Dosanova.ini.";
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "DOSANOVA_REMINDER=/bin/true"};
    const std::string program = test::bin_dir() + "/dosanova";

    OtherInstallation first_folder;
    test::write_bytes(first_folder.file(SETTINGS_FILE), text_bytes(ini));
    test::Background first(program, {"--data-dir", first_folder.dir}, environment);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(eventually([port] { return listening_on(port); })) << first.err();

    {
        OtherInstallation second_folder;
        test::write_bytes(second_folder.file(SETTINGS_FILE), text_bytes(ini));
        test::Background second(program, {"--data-dir", second_folder.dir}, environment);
        ASSERT_TRUE(second.started());
        int served = 0;
        EXPECT_EQ(single_instance_notify(second_folder.dir, &served, PATIENCE_MS), 1) << second.err();
        EXPECT_TRUE(eventually([&] { return test::lines_with(second.err(), "Receiving") > 0; })) << second.err();
        EXPECT_EQ(test::lines_with(second.err(), "dosanova: " + why), 1) << second.err();
        EXPECT_EQ(test::lines_with(second.err(), "Receiving"), 1) << "said once:\n" << second.err();
        EXPECT_TRUE(second.running()) << "it goes on without receiving";
    }

    // This folder the same: the start-up, then "Beam Meds && ToDos" once
    // the server has given up, its confirmation read and cancelled, Exit.
    // A box would open unscripted, a failure TearDown reports.
    test::write_bytes(path(SETTINGS_FILE), text_bytes(ini));
    settings_reset();
    driver.on(MAIN_SCREEN_DIALOG)
        .wait_for([] { return receive_status().state == ReceiveState::OFF; }, "receiving off")
        .menu(CMD_BEAM_ITEMS)
        .menu(CMD_EXIT);
    driver.on(CONFIRM_BEAM_DIALOG).read(CONFIRM_BEAM_NOTE, "note").press(CONFIRM_BEAM_CANCEL);
    EXPECT_EQ(run_shell({}), SHELL_EXITED);
    EXPECT_EQ(driver.value("note"), why);
    for (const kit::Opening& o : driver.openings()) EXPECT_NE(o.dialog, kit::MESSAGE_BOX) << o.caption << ": " << o.text;
    EXPECT_EQ(dialogs(), (std::vector<int>{MAIN_SCREEN_DIALOG, kit::POPUP_MENU, CONFIRM_BEAM_DIALOG}));
    EXPECT_EQ(receive_status().state, ReceiveState::NOT_STARTED) << "forgotten once the main screen has gone";

    // The first still receives: it answers what a third installation beams
    // to the port (here a file of a name it does not take, refused at
    // once, where anything it takes would wait for its person's answer)
    // and says so in one line.
    OtherInstallation sender;
    test::write_bytes(sender.file("notes.txt"), text_bytes("notes"));
    const test::ProgramRun beam =
        sender.dnv({"beam", sender.file("notes.txt"), "--peer", "--to", "127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(beam.status, 1) << beam.out << beam.err;
    EXPECT_EQ(test::lines_with(beam.out, BEAM_REFUSED), 1) << beam.out;
    EXPECT_TRUE(eventually([&] {
        return test::lines_with(first.err(), "dosanova: receive: refused the file \"notes.txt@5\" (from 127.0.0.1)") == 1;
    })) << first.err();
    EXPECT_FALSE(file_exists(first_folder.file(MASTER_FILE)));
    EXPECT_TRUE(first.running());
    EXPECT_EQ(test::lines_with(first.err(), "Receiving"), 0) << first.err();
}

}  // namespace
}  // namespace dnv
