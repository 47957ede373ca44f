// The draft an entry screen edits: saving puts the person's changes onto the
// record as it is stored then, so whatever another writer settled meanwhile
// stays settled; the item is found where a delete moved it, and an item
// deleted meanwhile is kept as one of its own.
#include "schedule/item_draft.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_fixture.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "schedule/schedule_fixtures.h"
#include "support/test_support.h"

namespace dnv {
namespace {

// The day number that all the fixtures below count from, so dates in the cases read as D, D + 1 or
// D - 1.
const int D = 46082;  // 2026-03-01

// A clock time as a fraction of a day: at(8) is 480 / 1440, about 0.3333, and at(10, 30) is 630 /
// 1440 = 0.4375.
double at(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

// A record with every default except its name, so comparisons and name lists below tell items
// apart by name alone.
ItemRecord named(const std::string& name) {
    ItemRecord it;
    it.name = name;
    return it;
}

// Aspirin twice a day at 8:00 A and 8:00 P, its 8:00 P dose pending.
ItemRecord aspirin() { return test::twice_daily_aspirin(D); }

// Each test starts from the data folder that DataDirTest provides; the helpers read back what is
// actually stored, not what a draft holds.
class ItemDraftTest : public test::DataDirTest {
protected:
    // EXPECT rather than ASSERT, so a missing record marks the test failed but still returns a
    // default record, and the caller's checks go on.
    ItemRecord stored(int n) {
        ItemRecord it;
        EXPECT_EQ(master_read(n, it), 1) << "record " << n;
        return it;
    }
    // Names in the order master_load's Items yields them, which the expectations below treat as
    // record order.
    std::vector<std::string> names() {
        Items items;
        EXPECT_EQ(master_load(items), FileRead::READ);
        std::vector<std::string> out;
        for (const auto& [n, it] : items) out.push_back(it.name);
        return out;
    }
    // What the reminder writes when it settles the 8:00 P dose "Taken".
    void settled_elsewhere(int record) {
        // Written straight through master_replace, not through any draft, so a draft loaded
        // earlier now holds a stale copy. Aspirin starts at 30 pills, which is why the tests
        // expect 29 afterwards.
        ItemRecord it = stored(record);
        it.next_due_day = D + 1;
        it.next_due_time = at(8);
        it.pill_count -= 1;
        ASSERT_EQ(master_replace({{record, it}}), 1);
    }
};

// The first save appends, because the draft has no record yet; "Other" already holds record 1, so
// the new item becomes record 2 and the save returns that number.
TEST_F(ItemDraftTest, ANewDraftIsAppendedAndGoesOnFromWhatWasSaved) {
    ASSERT_EQ(master_append(named("Other")), 1);
    ItemDraft draft = draft_new(false);
    EXPECT_EQ(draft.item.is_medication, 0);
    draft.item.name = "Walk";
    bool appended = false;
    AlarmChoice hand_off;
    ASSERT_EQ(draft_save(draft, &hand_off, &appended), 2);
    EXPECT_TRUE(appended);
    EXPECT_EQ(draft.record, 2);
    // After saving, the draft's loaded copy equals the stored record, so the next save compares
    // against what was just written.
    EXPECT_EQ(draft.loaded, stored(2));
    EXPECT_EQ(hand_off.outcome, HandOff::NOTHING_DUE) << "the next alarm was handed off";
    draft.item.name = "Walk the dog";
    // Saving the same draft again updates record 2 in place, and a null hand-off pointer is
    // accepted.
    ASSERT_EQ(draft_save(draft, nullptr, &appended), 2);
    EXPECT_FALSE(appended);
    EXPECT_EQ(names(), (std::vector<std::string>{"Other", "Walk the dog"}));
}

TEST_F(ItemDraftTest, FieldsThePersonDidNotChangeKeepWhatIsStored) {
    // The reminder settles the 8:00 P dose while the medication is open;
    // the person changes only what it is for and its notes.
    ASSERT_EQ(master_append(aspirin()), 1);
    // The draft is loaded before the other writer acts, so its loaded copy still shows the 8:00 P
    // dose as pending and 30 pills.
    ItemDraft draft;
    ASSERT_EQ(draft_load(1, draft), 1);
    settled_elsewhere(1);
    draft.item.purpose = "Heart";
    draft.item.drug_notes = "Ask about a lower dose";
    ASSERT_EQ(draft_save(draft), 1);
    const ItemRecord now = stored(1);
    EXPECT_EQ(now.purpose, "Heart");
    EXPECT_EQ(now.drug_notes, "Ask about a lower dose");
    EXPECT_EQ(now.next_due_day, D + 1) << "the settled dose stays settled";
    EXPECT_EQ(now.next_due_time, at(8));
    EXPECT_EQ(now.pill_count, 29.0f);
}

// Two kinds of outside change are checked here: as-needed counters kept in dose_times and a
// postponement kept in due_offset. Each must survive a save that touched other fields.
TEST_F(ItemDraftTest, APostponementAndAsNeededCountersStoredMeanwhileStay) {
    ItemRecord prn = named("Ibuprofen");
    prn.frequency = FREQ_HOURLY;
    prn.as_needed = 1;
    prn.dose_times = {at(9), 4.0, D - 1, 0, 0, 0};  // last dose, interval, day
    ItemRecord walk = named("Walk");
    walk.is_medication = 0;
    walk.next_due_day = D;
    walk.next_due_time = at(12);
    ASSERT_EQ(master_append(prn), 1);
    ASSERT_EQ(master_append(walk), 2);
    ItemDraft prn_draft, walk_draft;
    ASSERT_EQ(draft_load(1, prn_draft), 1);
    ASSERT_EQ(draft_load(2, walk_draft), 1);

    // Meanwhile: a dose of Ibuprofen taken at 10:30 today, the walk put off
    // by 30 minutes from the reminder.
    ItemRecord taken = stored(1);
    taken.dose_times[0] = at(10, 30);
    taken.dose_times[2] = D;
    ItemRecord waiting = stored(2);
    // 30 minutes as a fraction of a day is 30 / 1440, about 0.02083.
    waiting.due_offset = static_cast<float>(at(0, 30));
    // Both records are replaced in one call, and neither draft sees the change.
    ASSERT_EQ(master_replace({{1, taken}, {2, waiting}}), 1);

    // The person changes the interval and the walk's notes.
    prn_draft.item.dose_times[1] = 6.0;
    walk_draft.item.directions = "Round the park";
    ASSERT_EQ(draft_save(prn_draft), 1);
    ASSERT_EQ(draft_save(walk_draft), 2);
    // dose_times is merged slot by slot: slot 1 comes from the draft (6.0), while slots 0 and 2
    // come from the store (10:30, D).
    EXPECT_EQ(stored(1).dose_times, (std::array<double, 6>{at(10, 30), 6.0, static_cast<double>(D), 0, 0, 0}))
        << "the interval changed, the counters of the dose taken kept";
    EXPECT_EQ(stored(2).due_offset, waiting.due_offset);
    EXPECT_EQ(stored(2).directions, "Round the park");
}

// The aspirin's pending dose is D at 20:00. If that dose was settled meanwhile, the draft's next
// dose stands only when it is later. Otherwise the expected next dose is the first of the new
// daily times after D 20:00: with 7:00 and 20:00 that is D + 1 at 7:00, and with 8:00 and 19:00 it
// is D + 1 at 8:00.
TEST_F(ItemDraftTest, AChangedScheduleTakesTheDraftsNextDoseButNeverTheOneSettled) {
    struct Case {
        const char* what;
        bool settled_meanwhile;
        std::array<double, 6> times;  // the new daily times
        int next_day;                 // as the dose-time screen worked it out
        double next_time;
        int want_day;
        double want_time;
    } cases[] = {
        {"nothing settled: the draft's next dose", false, {at(9), at(21), 0, 0, 0, 0}, D, at(21), D, at(21)},
        {"the draft's next dose is later than the one settled", true, {at(9), at(21), 0, 0, 0, 0}, D, at(21), D,
         at(21)},
        {"the draft's next dose is the one settled", true, {at(7), at(20), 0, 0, 0, 0}, D, at(20), D + 1, at(7)},
        {"the draft's next dose is before the one settled", true, {at(8), at(19), 0, 0, 0, 0}, D, at(19), D + 1,
         at(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The master file is removed so that each case starts with the aspirin alone as record 1.
        std::remove(path(MASTER_FILE).c_str());
        ASSERT_EQ(master_append(aspirin()), 1);
        ItemDraft draft;
        ASSERT_EQ(draft_load(1, draft), 1);
        if (c.settled_meanwhile) settled_elsewhere(1);
        draft.item.dose_times = c.times;
        draft.item.next_due_day = c.next_day;
        draft.item.next_due_time = c.next_time;
        // Every case changes the daily times away from the loaded 8:00 and 20:00, so the draft
        // must report a changed schedule.
        EXPECT_TRUE(draft_schedule_changed(draft));
        ASSERT_EQ(draft_save(draft), 1);
        const ItemRecord now = stored(1);
        EXPECT_EQ(now.dose_times, c.times);
        EXPECT_EQ(now.next_due_day, c.want_day);
        // The time is a double made by division, so it is compared within a tolerance.
        EXPECT_NEAR(now.next_due_time, c.want_time, 1e-6);
    }
}

TEST_F(ItemDraftTest, ADeleteElsewhereMovesTheItemDownAndTheSaveFollowsIt) {
    for (const char* name : {"First", "Second"}) ASSERT_GT(master_append(named(name)), 0);
    ASSERT_EQ(master_append(aspirin()), 3);
    ASSERT_EQ(master_append(named("Last")), 4);
    ItemDraft draft;
    ASSERT_EQ(draft_load(3, draft), 1);
    // Deleting record 1 renumbers everything after it down by one, so the draft's stored record
    // number 3 now points at "Last".
    ASSERT_EQ(master_delete(1), 1);  // Aspirin is record 2 now
    draft.item.take_with = "Food";
    // The save returns the record where the item actually is (2), and the draft takes that number.
    ASSERT_EQ(draft_save(draft), 2);
    EXPECT_EQ(draft.record, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Second", "Aspirin 81mg", "Last"}));
    EXPECT_EQ(stored(2).take_with, "Food");
    // " " is the default take_with, so "Last" at record 3 was not written.
    EXPECT_EQ(stored(3).take_with, " ") << "the item now at record 3 is left alone";
}

TEST_F(ItemDraftTest, AnItemDeletedMeanwhileIsKeptAsAnItemOfItsOwn) {
    ASSERT_EQ(master_append(named("First")), 1);
    ASSERT_EQ(master_append(aspirin()), 2);
    ASSERT_EQ(master_append(named("Last")), 3);
    ItemDraft draft;
    ASSERT_EQ(draft_load(2, draft), 1);
    // The draft's own item is gone, and its old number 2 now belongs to "Last".
    ASSERT_EQ(master_delete(2), 1);  // "Last" is record 2 now
    draft.item.purpose = "Heart";
    bool appended = false;
    // With its item deleted, the save appends a new record (3) instead of overwriting record 2.
    ASSERT_EQ(draft_save(draft, nullptr, &appended), 3);
    EXPECT_TRUE(appended);
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Last", "Aspirin 81mg"}));
    EXPECT_EQ(stored(2), named("Last")) << "never written over another item";
    EXPECT_EQ(stored(3).purpose, "Heart");
}

// Log entries point at items by item_index. The test deletes two items, one outside the draft and
// one through it, and checks how those links shift.
TEST_F(ItemDraftTest, DeletingFindsTheItemWhereItIsAndRelinksTheLog) {
    for (int k = 1; k <= 5; ++k) {
        ItemRecord it = named("item" + std::to_string(k));
        it.next_due_day = D + 400 + k;  // due in the future, in record order
        it.next_due_time = 0.5;
        ASSERT_EQ(master_append(it), k);
    }
    std::vector<LogEntry> entries;
    for (int index : {0, 1, 2, 3, 4, 5}) {
        LogEntry e;
        e.item_index = index;
        entries.push_back(e);
    }
    test::append_log_entries(entries);
    ItemDraft draft;
    ASSERT_EQ(draft_load(4, draft), 1);
    ASSERT_EQ(master_delete(1), 1);  // elsewhere: item4 is record 3 now
    // After this relink the indexes 0..5 read 0, 0, 1, 2, 3, 4: links to the deleted record 1
    // become 0, and later links drop by one.
    ASSERT_EQ(log_relink_after_delete(1), 1);
    // item4 was loaded as record 4 but is now record 3, and the delete finds it there.
    ASSERT_EQ(draft_delete(draft), 1);
    EXPECT_EQ(draft.record, -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"item2", "item3", "item5"}));
    std::vector<int> links;
    for (const LogEntry& e : test::read_log_entries()) links.push_back(e.item_index);
    // The second relink, for record 3, turns 3 into 0 and 4 into 3, giving 0, 0, 1, 2, 0, 3.
    EXPECT_EQ(links, (std::vector<int>{0, 0, 1, 2, 0, 3}));
    EXPECT_EQ(test::hex(test::read_bytes(path(ACCESS_FILE))), "31 00") << "item2, due first";

    // Deleted already: nothing more goes.
    EXPECT_EQ(draft_delete(draft), 0);
    // This draft holds item5 at record 3. Once that record is deleted elsewhere, draft_delete must
    // report 0 and leave item2 and item3 in place.
    ItemDraft gone;
    ASSERT_EQ(draft_load(3, gone), 1);
    ASSERT_EQ(master_delete(3), 1);
    EXPECT_EQ(draft_delete(gone), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"item2", "item3"}));
}

// Changing the next due day and time, due_offset, pill_count and dose_times[0] still counts as the
// same item. Changing the name or repeat_every does not.
TEST_F(ItemDraftTest, SameItemIgnoresWhatASettledDoseChanges) {
    const ItemRecord a = aspirin();
    ItemRecord settled = a;
    settled.next_due_day += 1;
    settled.next_due_time = at(8);
    settled.due_offset = 0.01f;
    settled.pill_count = 3;
    settled.dose_times[0] = at(7);
    EXPECT_TRUE(same_item(a, settled));
    ItemRecord renamed = a;
    renamed.name = "Aspirin 325mg";
    EXPECT_FALSE(same_item(a, renamed));
    ItemRecord other_rule = a;
    other_rule.repeat_every = 2;
    EXPECT_FALSE(same_item(a, other_rule));
}

// A folder at the master file's path makes reads fail. The save must fail with 0 rather than treat
// the item as deleted and append it again.
TEST_F(ItemDraftTest, AMasterFileThatCannotBeReadIsNeitherWrittenNorCountedAsEmpty) {
    ASSERT_EQ(master_append(aspirin()), 1);
    ItemDraft draft;
    ASSERT_EQ(draft_load(1, draft), 1);
    std::remove(path(MASTER_FILE).c_str());
    std::filesystem::create_directory(path(MASTER_FILE));  // a folder in its place
    draft.item.purpose = "Heart";
    EXPECT_EQ(draft_save(draft), 0);
    EXPECT_EQ(draft.record, 1) << "the draft is left as it was";
    EXPECT_EQ(draft.item.purpose, "Heart");
}

}  // namespace
}  // namespace dnv
