// The pick lists on screen, driven as a person would: the "Edit List"
// editor's New, Rename, Delete and OK with their limits and messages, and
// drop-down lists and list boxes filled from a list, "Edit.." opening the
// editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_fixture.h"
#include "kit/message_box.h"
#include "kit/screen.h"
#include "prompts/text_prompt_screen.h"
#include "support/screen_test.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "testkit/driver.h"
#include "picks/pick_list_screen.h"
#include "picks/pick_lists.h"

namespace dnv {
namespace {

using Entries = std::vector<std::string>;
using kit::fixture::ink_box;

// Short names for the editor's dialog and control ids used by the scripts below.
constexpr int DIALOG = PICK_EDITOR_DIALOG;
constexpr int LIST = PICK_EDITOR_LIST;
constexpr int OK = PICK_EDITOR_OK;
constexpr int NEW = PICK_EDITOR_NEW;
constexpr int RENAME = PICK_EDITOR_RENAME;
constexpr int DELETE = PICK_EDITOR_DELETE;

// The row of the four buttons, below the list box (151 units down).
constexpr kit::Rect BUTTON_ROW{0, 258, 240, 290};

// The default "For:" list split into its entries. It is the starting point that each expected
// result is built from.
Entries purposes() { return split_pick_list(default_pick_list(PICK_PURPOSES)); }

// The text prompt answered with `typed` (nothing typed: "Done" at once).
void answer(kit::Driver& d, const std::string& typed) {
    // The script is queued for the next opening of the text prompt. Prompts opened by one editor
    // session use the scripts queued for them in order.
    kit::Script& s = d.on(TEXT_PROMPT_DIALOG);
    if (!typed.empty()) s.type(TEXT_PROMPT_BOX, typed);
    s.press(TEXT_PROMPT_DONE);
}

// The text prompt emptied and answered.
void answer_empty(kit::Driver& d) { d.on(TEXT_PROMPT_DIALOG).key(TEXT_PROMPT_BOX, "Backspace").press(TEXT_PROMPT_DONE); }

// The base adds a stored pick list file, so the editor reads and writes real records.
class PickListScreenTest : public test::ScreenTest {
protected:
    // Makes sure every pick list exists before a test changes one.
    void SetUp() override {
        test::ScreenTest::SetUp();
        ASSERT_EQ(ensure_pick_lists(), 1);
    }
    // Reads list n back from the file, so a test checks what OK stored and not only what the
    // screen showed.
    static Entries stored(int n) {
        Entries e;
        EXPECT_EQ(read_pick_list(n, e), 1) << "list " << n << " stored";
        return e;
    }
};

// ---- The editor ----

TEST_F(PickListScreenTest, EditingTheForList) {
    using Steps = std::function<void(kit::Script& editor, kit::Driver& d)>;
    struct Case {
        const char* what;
        Steps steps;
        std::function<void(Entries&)> change;  // of the default list: what "OK" stores
        const char* chosen;                    // the entry selected before "OK"
    };
    // New and Rename both cut an entry to 20 characters: "Inflammation of joints" is 22 characters
    // and keeps "Inflammation of join". A character that the 8-bit file can hold is kept, while
    // one it cannot hold is stored as "?". After a Delete, the entry before the deleted one is
    // selected, and deleting index 0 leaves nothing selected.
    const Case cases[] = {
        {"OK at once stores the list as it shows", [](kit::Script&, kit::Driver&) {}, [](Entries&) {}, " "},
        {"New adds the entry last and selects it",
         [](kit::Script& s, kit::Driver& d) {
             s.press(NEW);
             answer(d, "Sleep");
         },
         [](Entries& e) { e.push_back("Sleep"); }, "Sleep"},
        {"New answered with nothing adds nothing",
         [](kit::Script& s, kit::Driver& d) {
             s.pick(LIST, 2).press(NEW);
             answer(d, "");
         },
         [](Entries&) {}, "Pain"},
        {"New keeps 20 characters",
         [](kit::Script& s, kit::Driver& d) {
             s.press(NEW);
             answer(d, "Inflammation of joints");
         },
         [](Entries& e) { e.push_back("Inflammation of join"); }, "Inflammation of join"},
        {"a character the file cannot hold shows as it is stored",
         [](kit::Script& s, kit::Driver& d) {
             s.press(NEW);
             answer(d, "Caf\u00e9 \u2615");
         },
         [](Entries& e) { e.push_back("Caf\xE9 ?"); }, "Caf\u00e9 ?"},
        {"Rename replaces the entry in its place",
         [](kit::Script& s, kit::Driver& d) {
             s.pick(LIST, 2).press(RENAME);
             answer(d, "Back Pain");
         },
         [](Entries& e) { e[2] = "Back Pain"; }, "Back Pain"},
        {"Rename to nothing keeps the entry",
         [](kit::Script& s, kit::Driver& d) {
             s.pick(LIST, 2).press(RENAME);
             answer_empty(d);
         },
         [](Entries&) {}, "Pain"},
        {"Delete removes the entry and selects the one before",
         [](kit::Script& s, kit::Driver&) { s.pick(LIST, 3).press(DELETE); },
         [](Entries& e) { e.erase(e.begin() + 3); }, "Pain"},
        {"a second Delete removes the one before",
         [](kit::Script& s, kit::Driver&) { s.pick(LIST, 3).press(DELETE).press(DELETE); },
         [](Entries& e) { e.erase(e.begin() + 2, e.begin() + 4); }, "B/P"},
        {"deleting the first entry leaves none selected",
         [](kit::Script& s, kit::Driver&) { s.pick(LIST, 0).press(DELETE); },
         [](Entries& e) { e.erase(e.begin()); }, ""},
        {"a renamed entry stays selected",
         [](kit::Script& s, kit::Driver& d) {
             // Rename changes index 5 to the answered text and keeps it selected. The Delete that
             // follows therefore removes the renamed entry and selects index 4.
             s.pick(LIST, 5).press(RENAME).press(DELETE);
             answer(d, "LDL");
         },
         [](Entries& e) { e.erase(e.begin() + 5); }, "Asthma"},
        {"the last deleted, then a new one",
         [](kit::Script& s, kit::Driver& d) {
             // Deleting the last of the 15 entries selects the one before it. New then adds its
             // entry last, in the place the deleted entry held.
             s.pick(LIST, 14).press(DELETE).press(NEW);
             answer(d, "Sleep");
         },
         [](Entries& e) { e.back() = "Sleep"; }, "Sleep"},
        {"every entry deleted stores an empty list, read as one empty entry",
         [](kit::Script& s, kit::Driver&) {
             // One Delete for each default entry, each time on the first row.
             for (size_t i = 0; i < purposes().size(); ++i) s.pick(LIST, 0).press(DELETE);
         },
         [](Entries& e) { e = {""}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the default list stored again, so changes made by an earlier case
        // do not carry over.
        ASSERT_EQ(store_pick_list(PICK_PURPOSES, purposes()), 1);
        kit::Script& editor = driver.on(DIALOG);
        c.steps(editor, driver);
        // The list's selection is read just before OK and kept under the case's name, to be
        // compared with chosen.
        editor.read(LIST, c.what).press(OK);
        edit_pick_list(PICK_PURPOSES);
        Entries want = purposes();
        c.change(want);
        EXPECT_EQ(stored(PICK_PURPOSES), want);
        EXPECT_EQ(driver.value(c.what), c.chosen);
    }
    // No case may raise a message box; only the refusal tests expect one.
    EXPECT_EQ(message_boxes(), std::vector<std::string>{});
}

// Sixteen entries is the most a list can hold. The second New is refused with a message alone,
// without opening the prompt. The entry already added stays selected.
TEST_F(PickListScreenTest, NewTo16ThenThe17thIsRefused) {
    // The "For:" list has 15 entries: a 16th is taken, a 17th refused
    // without asking for it.
    driver.on(DIALOG).press(NEW).press(NEW).read(LIST, "chosen").press(OK);
    answer(driver, "Sleep");
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    edit_pick_list(PICK_PURPOSES);
    EXPECT_EQ(message_boxes(), std::vector<std::string>{"Edit List: Too many items.\r\n Only 16 are allowed"});
    EXPECT_EQ(times_opened(TEXT_PROMPT_DIALOG), 1);
    EXPECT_EQ(driver.value("chosen"), "Sleep") << "the message changed nothing";
    Entries want = purposes();
    want.push_back("Sleep");
    EXPECT_EQ(stored(PICK_PURPOSES), want);
    EXPECT_EQ(want.size(), static_cast<size_t>(PICK_LIST_MAX_ENTRIES));

    // Opened on the full list, New is refused at once.
    driver.on(DIALOG).press(NEW).press(OK);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    edit_pick_list(PICK_PURPOSES);
    EXPECT_EQ(message_boxes().size(), 2u);
    EXPECT_EQ(times_opened(TEXT_PROMPT_DIALOG), 1);
    EXPECT_EQ(stored(PICK_PURPOSES), want);
}

// With nothing selected, Rename and Delete each raise "Select an item" and open no prompt. Only
// the first Delete, made while index 0 was selected, removes an entry.
TEST_F(PickListScreenTest, RenameAndDeleteWithoutASelectionAskForOne) {
    // Deleting the first entry leaves nothing selected.
    driver.on(DIALOG).pick(LIST, 0).press(DELETE).press(RENAME).press(DELETE).press(OK);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    edit_pick_list(PICK_SITES);
    EXPECT_EQ(message_boxes(), (std::vector<std::string>{"Edit: Select an item", "Edit: Select an item"}));
    EXPECT_EQ(times_opened(TEXT_PROMPT_DIALOG), 0);
    Entries want = split_pick_list(default_pick_list(PICK_SITES));
    want.erase(want.begin());
    EXPECT_EQ(stored(PICK_SITES), want) << "only the first entry went";
}

TEST_F(PickListScreenTest, ThePromptsAskWithTheButtonsHidden) {
    // "editor" is grabbed before any prompt opens and "after" once the Rename prompt has closed.
    // Between them, each prompt grabs its own image.
    driver.on(DIALOG).grab("editor").press(NEW).pick(LIST, "Asthma").press(RENAME).grab("after").press(OK);
    driver.on(TEXT_PROMPT_DIALOG).read(TEXT_PROMPT_BOX, "new").grab("new").press(TEXT_PROMPT_DONE);
    // The Rename prompt starts filled with the selected entry ("Asthma"). Typed text is added
    // after it, which gives "Asthma & COPD" in index 4.
    driver.on(TEXT_PROMPT_DIALOG).read(TEXT_PROMPT_BOX, "rename").type(TEXT_PROMPT_BOX, "Asthma & COPD").press(TEXT_PROMPT_DONE);
    edit_pick_list(PICK_PURPOSES);
    EXPECT_EQ(driver.value("new"), "");
    EXPECT_EQ(driver.value("rename"), "Asthma");
    EXPECT_FALSE(ink_box(driver.image("editor"), BUTTON_ROW).empty()) << "the buttons show";
    EXPECT_TRUE(ink_box(driver.image("new"), BUTTON_ROW).empty()) << "hidden while the prompt asks";
    EXPECT_EQ(ink_box(driver.image("after"), BUTTON_ROW), ink_box(driver.image("editor"), BUTTON_ROW))
        << "shown again";
    Entries want = purposes();
    want[4] = "Asthma & COPD";
    EXPECT_EQ(stored(PICK_PURPOSES), want);
}

// With the file removed, the editor still opens on the defaults and accepts an entry. OK then
// fails to save: the editor closes, a message tells why, and no file is created.
TEST_F(PickListScreenTest, WithoutTheFileTheEditorShowsTheDefaultsAndStoresNothing) {
    std::remove(path(PICK_LIST_FILE).c_str());
    driver.on(DIALOG).read(LIST, "first").press(NEW).read(LIST, "added").press(OK);
    answer(driver, "Sleep");
    driver.on(kit::MESSAGE_BOX).press(kit::ID_OK);
    edit_pick_list(PICK_PURPOSES);
    EXPECT_EQ(driver.value("first"), " ");
    EXPECT_EQ(driver.value("added"), "Sleep");
    ASSERT_EQ(times_opened(DIALOG), 1);
    EXPECT_TRUE(driver.openings().front().closed) << "OK closes the editor all the same";
    EXPECT_EQ(driver.openings().back().text, "The list could not be saved.") << "the person is told";
    EXPECT_FALSE(file_exists(path(PICK_LIST_FILE)));
}

// ---- Lists offered on other screens ----

constexpr int OFFER_DIALOG = 9114;
// Control ids of the test screen, which only need to differ from each other.
constexpr int COMBO = 501;
constexpr int BOX = 502;

// A screen offering list n in a drop-down list and list m in a list box, as
// the entry screens do: "Edit.." opens the editor, then the drop-down list
// is filled again. It records the rows after opening and after each pick.
struct Offer {
    // The list numbers that the two controls are filled from, and whether the list box gets an
    // "Edit.." row.
    int combo_list = PICK_PURPOSES;
    int box_list = PICK_DOCTORS;
    bool box_edit_entry = true;
    // combo_rows and combo_chosen gain one entry at opening and one after each pick, so index k is
    // the state after the k-th pick.
    std::vector<Entries> combo_rows;  // after opening, then after each pick
    std::vector<int> combo_chosen;
    Entries box_rows;
    int box_chosen = -1;
    std::vector<std::string> picked;
};

Entries rows_of(const kit::Screen& s, int id) {
    Entries out;
    for (int row = 0; row < kit::list_count(s, id); ++row) out.push_back(kit::list_text(s, id, row));
    return out;
}

void offer_screen(Offer& st) {
    kit::ScreenDef def;
    def.dialog = OFFER_DIALOG;
    def.name = "offer";
    def.controls = {
        kit::combo(COMBO, kit::du(10, 25, 100, 120)),
        kit::list_box(BOX, kit::du(10, 60, 100, 40), kit::BORDER),
    };
    // Records the drop-down list's rows and its selection at each step, for the test to compare
    // afterwards.
    auto note = [&st](kit::Screen& s) {
        st.combo_rows.push_back(rows_of(s, COMBO));
        st.combo_chosen.push_back(kit::list_selection(s, COMBO));
    };
    def.on_init = [&st, note](kit::Screen& s) {
        fill_pick_combo(s, COMBO, st.combo_list);
        fill_pick_box(s, BOX, st.box_list, st.box_edit_entry);
        note(s);
        st.box_rows = rows_of(s, BOX);
        st.box_chosen = kit::list_selection(s, BOX);
    };
    // Only a change of selection in the drop-down list counts. Picking "Edit.." opens the editor
    // on that list and then fills the control again, so a new entry shows at once.
    def.on_command = [&st, note](kit::Screen& s, int id, int code) {
        if (id != COMBO || code != kit::SELECTION_CHANGED) return;
        st.picked.push_back(kit::text(s, COMBO));
        if (is_pick_edit_entry(kit::text(s, COMBO))) {
            edit_pick_list(st.combo_list);
            fill_pick_combo(s, COMBO, st.combo_list);
        }
        note(s);
    };
    kit::run_screen(def);
}

// The 15 default entries plus "Edit.." make 16 rows. The doctors' list box on a fresh start holds
// only "?" and its "Edit.." row.
TEST_F(PickListScreenTest, AFreshStartOffersTheForListIn16RowsEndingWithEdit) {
    Offer st;
    driver.on(OFFER_DIALOG).end(0);
    offer_screen(st);
    Entries want = purposes();
    want.push_back("Edit..");
    ASSERT_EQ(st.combo_rows.size(), 1u);
    EXPECT_EQ(st.combo_rows[0], want);
    EXPECT_EQ(st.combo_rows[0].size(), 16u);
    EXPECT_EQ(st.combo_chosen[0], 0) << "the first entry chosen";
    EXPECT_EQ(st.box_rows, (Entries{"?", "Edit.."}));
    EXPECT_EQ(st.box_chosen, 0);
}

// An empty stored list is read back as a single empty entry. Stored 8-bit text is shown converted
// to UTF-8. When a list's record is missing from the file, its defaults are shown.
TEST_F(PickListScreenTest, ListsFilledFromWhatIsStored) {
    const struct {
        const char* what;
        int n;
        Entries stored;  // none: a file holding only record 1
        bool edit_entry;
        Entries rows;
    } cases[] = {
        {"a list box without Edit..", PICK_DOCTOR_PHONES, {"555-0100", "555-0199"}, false, {"555-0100", "555-0199"}},
        {"a list box with Edit..", PICK_DOCTORS, {"Dr Ames"}, true, {"Dr Ames", "Edit.."}},
        {"an empty list shows one empty entry", PICK_REASONS, {""}, true, {"", "Edit.."}},
        {"8-bit texts shown in UTF-8", PICK_UNITS, {"\xBD tab", "\x80 1"}, false, {"\u00bd tab", "\u20ac 1"}},
        {"a missing record shows the default list", PICK_REASONS, {}, false,
         split_pick_list(default_pick_list(PICK_REASONS))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file holding only the first record, written as raw bytes so the list under test has no
        // record at all.
        if (c.stored.empty())
            test::write_bytes(path(PICK_LIST_FILE), test::container({{std::string("Take", 5)}}));
        else
            ASSERT_EQ(store_pick_list(c.n, c.stored), 1);
        Offer st;
        st.box_list = c.n;
        st.box_edit_entry = c.edit_entry;
        driver.on(OFFER_DIALOG).end(0);
        offer_screen(st);
        EXPECT_EQ(st.box_rows, c.rows);
        EXPECT_EQ(st.box_chosen, 0);
        // Brings back the full file so the next case can store into it.
        if (c.stored.empty()) {
            std::remove(path(PICK_LIST_FILE).c_str());
            ASSERT_EQ(ensure_pick_lists(), 1);
        }
    }
}

// combo_rows holds three snapshots: at opening, after "Pain", and after the refill that follows
// "Edit..". Only the third one includes "Sleep".
TEST_F(PickListScreenTest, PickingEditOpensTheEditorAndTheListIsFilledAgain) {
    Offer st;
    driver.on(OFFER_DIALOG).pick(COMBO, "Pain").pick(COMBO, "Edit..").end(0);
    driver.on(DIALOG).press(NEW).press(OK);
    answer(driver, "Sleep");
    offer_screen(st);
    EXPECT_EQ(st.picked, (Entries{"Pain", "Edit.."}));
    EXPECT_EQ(times_opened(DIALOG), 1) << "only Edit.. opens the editor";
    ASSERT_EQ(st.combo_rows.size(), 3u);
    Entries want = purposes();
    want.push_back("Sleep");
    want.push_back("Edit..");
    EXPECT_EQ(st.combo_rows[2], want);
    EXPECT_EQ(st.combo_chosen[1], 2) << "an ordinary entry stays chosen";
    EXPECT_EQ(st.combo_chosen[2], 0) << "filled again, the first entry chosen";
}

// The match is exact: a different number of dots, a different case, or a trailing space are all
// plain entries.
TEST(PickEditEntry, OnlyEditDotDotIsTheCommand) {
    EXPECT_TRUE(is_pick_edit_entry("Edit.."));
    for (const char* text : {"Edit.", "Edit...", "edit..", "Edit.. ", "", "Pain"}) EXPECT_FALSE(is_pick_edit_entry(text)) << text;
}

}  // namespace
}  // namespace dnv
