// Work behind a screen on a thread of its own: what it posts reaches the
// screen on the user-interface thread in order, what it calls is answered
// there (a message box a person answers), and a screen closed while the
// work runs stops it and waits for it, after which nothing more of it
// reaches the screen. Calls into the user-interface thread from a thread
// of no screen run from whatever loop turns, or are abandoned.
#include "kit/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/message_box.h"
#include "kit/screen.h"
#include "kit_fixture.h"
#include "testkit/driver.h"

namespace dnv::kit {
namespace {

constexpr int DIALOG = 970;
constexpr int STATUS = 1001;
constexpr int BUTTON = 1030;

class WorkerTest : public fixture::DriverTest {
protected:
    // A small screen with a status line and a button that ends it; `work`
    // starts with it, `stop` is its stop.
    int run(const std::function<void(const WorkerLink&)>& work, const std::function<void()>& stop = {}) {
        ScreenDef def;
        def.dialog = DIALOG;
        def.controls = {label(STATUS, "Preparing...", du(4, 20, 100, 8)), button(BUTTON, "Cancel", du(40, 40, 30, 11))};
        def.on_init = [&](Screen& s) { start_worker(s, work, stop); };
        def.on_command = [&](Screen& s, int id, int code) {
            if (id == BUTTON && code == CLICKED) {
                running_at_press = worker_running(s);
                end_screen(s, BUTTON);
            }
        };
        return run_screen(def);
    }
    // Lets the user-interface loop turn once: whatever was handed to it
    // before runs now (a screen that opens and is ended at once).
    void turn_loop() {
        ScreenDef def;
        def.dialog = DIALOG + 1;
        driver.on(DIALOG + 1).end(0);
        run_screen(def);
    }
    bool running_at_press = false;
};

TEST_F(WorkerTest, PostsReachTheScreenInOrderOnTheInterfaceThread) {
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::string> seen;
    std::atomic<bool> all_on_ui{true};
    driver.on(DIALOG).wait_text(STATUS, "Done").read(BUTTON, "button").press(BUTTON);
    run([&](const WorkerLink& link) {
        EXPECT_NE(std::this_thread::get_id(), ui);
        for (const char* text : {"Searching...", "Sending...", "Done"}) {
            link.post([&, text](Screen& s) {
                if (std::this_thread::get_id() != ui) all_on_ui = false;
                seen.push_back(text);
                if (std::string(text) == "Done") set_text(s, BUTTON, "Ok");
                set_text(s, STATUS, text);
            });
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Searching...", "Sending...", "Done"}));
    EXPECT_TRUE(all_on_ui);
    EXPECT_EQ(driver.value("button"), "Ok");
    EXPECT_FALSE(running_at_press) << "the work had ended when its last post arrived";
}

TEST_F(WorkerTest, ACallWaitsForTheMessageBoxAPersonAnswers) {
    int answer = 0;
    bool answered = false;
    driver.on(MESSAGE_BOX).press(ID_CANCEL);
    driver.on(DIALOG).wait_text(STATUS, "Failed").press(BUTTON);
    run([&](const WorkerLink& link) {
        answered = link.call([&](Screen&) { answer = message_box("File not Available", "Error", MB_OK_CANCEL); });
        link.post([](Screen& s) { set_text(s, STATUS, "Failed"); });
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, ID_CANCEL);
    EXPECT_EQ(driver.openings()[1].text, "File not Available");
}

TEST_F(WorkerTest, ClosingTheScreenStopsTheWorkAndWaitsForItsEnd) {
    // The work posts until it is stopped; Cancel ends the screen at once.
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::atomic<int> posted{0};
    int arrived = 0;
    int arrived_at_close = -1;
    bool call_after_close = true;
    bool call_ran = false;
    driver.on(DIALOG).wait_for([&] { return arrived > 0; }, "the first post").press(BUTTON);
    run(
        [&](const WorkerLink& link) {
            while (!cancel) {
                link.post([&](Screen& s) { set_text(s, STATUS, std::to_string(++arrived)); });
                ++posted;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Too late: the screen is closing.
            call_after_close = link.call([&](Screen&) { call_ran = true; });
            link.post([&](Screen&) { ++arrived; });
            ended = true;
        },
        [&] { cancel = true; });
    arrived_at_close = arrived;
    EXPECT_TRUE(running_at_press);
    EXPECT_TRUE(ended) << "run_screen returned before the work ended";
    EXPECT_FALSE(call_after_close);
    EXPECT_FALSE(call_ran);
    // Whatever the work posted and the loop has not run yet never runs.
    turn_loop();
    EXPECT_EQ(arrived, arrived_at_close);
    EXPECT_LE(arrived, posted.load());
}

TEST_F(WorkerTest, CallsFromAnotherThreadRunInTheLoopThatTurnsOrAreAbandoned) {
    // A thread of no screen opens a message box over the screen the person
    // is on, and waits for the answer.
    int answer = 0;
    bool ran = false;
    std::thread other;
    ScreenDef def;
    def.dialog = DIALOG;
    def.controls = {button(BUTTON, "Ok", du(40, 40, 30, 11))};
    def.on_init = [&](Screen&) {
        other = std::thread([&] { ran = call_on_ui([&] { answer = message_box("Beam", "Beam", MB_OK_CANCEL); }); });
    };
    def.on_command = [&](Screen& s, int id, int) {
        if (id == BUTTON) end_screen(s, BUTTON);
    };
    driver.on(MESSAGE_BOX).press(ID_OK);
    driver.on(DIALOG).wait_closed(MESSAGE_BOX).press(BUTTON);
    EXPECT_EQ(run_screen(def), BUTTON);
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(answer, ID_OK);

    // No loop turns while this thread waits for the other: the call is
    // abandoned once the flag is raised, and never runs afterwards.
    std::atomic<bool> abandon{false};
    bool late_ran = false;
    bool late = true;
    std::thread waiting([&] { late = call_on_ui([&] { late_ran = true; }, &abandon); });
    abandon = true;
    waiting.join();
    turn_loop();
    EXPECT_FALSE(late);
    EXPECT_FALSE(late_ran);
}

}  // namespace
}  // namespace dnv::kit
