// The base of the tests that meet the program as a person with a screen
// reader and a keyboard does (support/atspi_session.h): each test gets a
// fresh data folder and a session of its own (X display, window manager,
// buses, AT-SPI client), which it starts the program in. A machine without
// the tools skips the test and says which package is missing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "support/atspi_session.h"
#include "support/test_support.h"

namespace dnv::test {

inline std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

inline bool contains(const std::string& text, const std::string& part) {
    return lower(text).find(lower(part)) != std::string::npos;
}

// The screen reader has something to say of the object: a name, or the
// text or entry it holds (an unlabelled box reads its text).
inline bool said_something(const AccessibleNode& n) {
    const std::string words = n.name + n.description + n.text + n.value;
    return words.find_first_not_of(" \t\r\n") != std::string::npos;
}

// At most this many Tabs to reach a control: more than any screen has.
constexpr int MAX_TABS = 40;
// How long one key may take to move the focus.
constexpr int FOCUS_MOVE_MS = 3000;

// Which control a test looks for.
using Match = std::function<bool(const AccessibleNode&)>;

inline Match button(const std::string& name) {
    return [name](const AccessibleNode& n) { return n.role == "push button" && n.name == name; };
}
// A control whose name (or text, or chosen entry) reads `part`.
inline Match reading(const std::string& part) {
    return [part](const AccessibleNode& n) { return contains(n.words(), part); };
}
inline Match named_with(const std::string& part) {
    return [part](const AccessibleNode& n) { return contains(n.name, part); };
}
inline Match either(Match a, Match b) {
    return [a, b](const AccessibleNode& n) { return a(n) || b(n); };
}

class AccessTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        session_ = std::make_unique<AtspiSession>();
        if (!session_->running()) GTEST_SKIP() << session_->error();
    }
    void TearDown() override {
        session_.reset();  // the program ends before its data folder goes
        DataDirTest::TearDown();
    }

    AtspiSession& s() { return *session_; }

    // Starts the program on this test's data folder (with `args` besides),
    // its window focused and listed by AT-SPI.
    void start(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(s().start_program(dir(), args)) << s().error();
    }

    // The one shown object of this role and name, waited for; a failure
    // lists what shows instead.
    AccessibleNode shown(const std::string& role, const std::string& name) {
        if (!s().wait_shown(role, name)) {
            ADD_FAILURE() << "no " << role << " '" << name << "' shows; the program shows:\n" << s().describe();
            return {};
        }
        return s().find(role, name).front();
    }

    // How many shown objects have this role and name (screens stack: those
    // beneath still show).
    int count(const std::string& role, const std::string& name) {
        return static_cast<int>(s().find(role, name).size());
    }
    // Waits until `count` is `n`.
    bool wait_count(const std::string& role, const std::string& name, int n) {
        if (s().wait_until([&] { return count(role, name) == n; })) return true;
        ADD_FAILURE() << count(role, name) << " shown " << role << " '" << name << "', not " << n << ":\n"
                      << s().describe();
        return false;
    }

    // The screen the focus is on: the path of the window's child that holds
    // the focused object ("0/3"; each screen is one, stacked in opening
    // order), "" when nothing has the focus.
    std::string focused_screen() {
        const std::optional<AccessibleNode> f = s().focused();
        if (!f) return "";
        const size_t first = f->path.find('/');
        const size_t second = first == std::string::npos ? first : f->path.find('/', first + 1);
        return f->path.substr(0, second);
    }
    // Waits until the focus is on another screen than `screen`: one opened
    // over it, or the one beneath once it closed.
    bool wait_focus_leaves(const std::string& screen) {
        if (s().wait_until([&] {
                const std::string now = focused_screen();
                return !now.empty() && now != screen;
            }))
            return true;
        ADD_FAILURE() << "the focus stays on the screen " << screen << ":\n" << s().describe();
        return false;
    }

    // Presses the shown object of this role and name through its AT-SPI
    // action, as a screen reader's user does.
    void press(const std::string& role, const std::string& name, const std::string& action = "Press") {
        const AccessibleNode node = shown(role, name);
        if (node.path.empty()) return;
        EXPECT_TRUE(s().act(node, action)) << node.said();
    }

    // Presses `key` and waits until the focus moves: the object focused
    // then (the one before when it did not move).
    std::optional<AccessibleNode> move(const std::string& key) {
        const std::optional<AccessibleNode> before = s().focused();
        std::optional<AccessibleNode> at = before;
        EXPECT_TRUE(s().key(key)) << key;
        s().wait_until(
            [&] {
                at = s().focused();
                return at && (!before || at->path != before->path || at->name != before->name);
            },
            FOCUS_MOVE_MS);
        return at;
    }
    // Tabs until the focused control matches; every control the focus
    // comes to on the way must be announced (a focus event) by a name a
    // person can say. False, with what the focus went through, when it
    // never comes.
    bool reach(const Match& match, const std::string& what) {
        std::vector<std::string> path;
        std::optional<AccessibleNode> at = s().focused();
        int stuck = 0;  // Tabs in a row that left the focus where it was
        for (int tabs = 0; tabs <= MAX_TABS; ++tabs) {
            if (at && match(*at)) {
                reached_.push_back(at->said());
                return true;
            }
            if (tabs == MAX_TABS) break;
            s().focus_events();
            if (!s().key("Tab")) {
                ADD_FAILURE() << "cannot press Tab";
                return false;
            }
            const std::optional<AccessibleNode> before = at;
            const bool moved = s().wait_until(
                [&] {
                    at = s().focused();
                    return at && (!before || at->path != before->path || at->name != before->name);
                },
                FOCUS_MOVE_MS);
            if (!moved) {
                // Twice in a row: Tab does not move the focus here at all.
                if (++stuck < 2) continue;
                path.push_back("(Tab does not move the focus)");
                break;
            }
            stuck = 0;
            path.push_back(at->said());
            EXPECT_TRUE(said_something(*at)) << "the screen reader says nothing of the control here: " << at->said();
            bool announced = false;
            s().wait_until(
                [&] {
                    for (const FocusEvent& e : s().focus_events()) announced = announced || e.name == at->name;
                    return announced;
                },
                FOCUS_MOVE_MS);
            EXPECT_TRUE(announced) << "the focus on " << at->said() << " was not announced";
        }
        std::string went;
        for (const std::string& p : path) went += "  " + p + "\n";
        ADD_FAILURE() << "Tab never reached " << what << "; the focus went through:\n" << went << "the screen shows:\n"
                      << s().describe();
        return false;
    }
    // Reaches the control and presses `key` on it.
    bool choose(const Match& match, const std::string& what, const std::string& key = "Return") {
        return reach(match, what) && s().key(key);
    }
    // Presses `key` (an arrow) until the focused control matches, each press
    // moving the focus; at most MAX_TABS presses.
    bool arrow_to(const std::string& key, const Match& match, const std::string& what) {
        std::optional<AccessibleNode> at = s().focused();
        for (int presses = 0; presses < MAX_TABS; ++presses) {
            if (at && match(*at)) {
                reached_.push_back(at->said());
                return true;
            }
            const std::optional<AccessibleNode> before = at;
            if (!s().key(key)) break;
            if (!s().wait_until(
                    [&] {
                        at = s().focused();
                        return at && (!before || at->path != before->path || at->name != before->name);
                    },
                    FOCUS_MOVE_MS))
                break;
        }
        ADD_FAILURE() << key << " never came to " << what << ":\n" << s().describe();
        return false;
    }
    std::vector<std::string> reached_;  // every control reached, as the screen reader said it

private:
    std::unique_ptr<AtspiSession> session_;
};

}  // namespace dnv::test
