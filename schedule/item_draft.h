// The item an entry screen edits: a draft, a value that remembers the item
// as it was loaded.
//
// While a medication or a to-do is open in its entry screen, other writers
// go on: the reminder settles or postpones its dose, `dnv take` takes one,
// a log correction lowers its pill count, a beamed file adds items, a
// delete elsewhere moves it down by one. Saving a draft therefore never
// writes the screen's copy over the file: under the store lock it applies
// the person's changes (the fields where the draft differs from what was
// loaded) onto the record as it is on disk at that moment:
//
//   - a field the person did not change keeps what is stored, so a dose
//     settled elsewhere (its next due moment, due offset, as-needed
//     counters, pill count) stays settled and is neither rung nor logged
//     again;
//   - when the person changed the schedule (times, frequency, as needed,
//     start, repeat rule) or the next due moment itself, the next due moment
//     is the draft's, worked out by the dose-time screen as it always was;
//     if the dose that was due when the draft was loaded has been settled
//     elsewhere meanwhile, a next due moment at or before it is worked out
//     again from a minute past it, so that dose does not come back;
//   - the item is found where it is now: at its record number, or, when a
//     delete elsewhere moved it, lower down (an item keeps its identity: the
//     fields no settled dose changes); an item deleted meanwhile is never
//     written over another one: the edit is kept as an item of its own,
//     appended.
//
// After a save or a committed dose (log/dose_settle.h) the draft is based
// on the stored record again.
#pragma once

#include "schedule/item.h"
#include "schedule/master_file.h"

namespace dnv {

struct AlarmChoice;

struct ItemDraft {
    int record = -1;    // where it was loaded from or last saved; -1: not stored yet
    ItemRecord loaded;  // the item as loaded or last saved
    ItemRecord item;    // the item as edited
};

// A draft of a new item with the defaults (a to-do when `medication` is
// false).
ItemDraft draft_new(bool medication = true);

// Loads record `record` of the master file into a draft: 1, or 0 (draft
// unchanged) when it cannot be read.
[[nodiscard]] int draft_load(int record, ItemDraft& draft);

// Whether two records are the same item: every field that only the person
// changes (names, texts, the repeat rule, the start...) is equal. The fields
// a settled dose changes (next due moment, due offset, pill count, dose
// times, frequency and as needed) do not count.
bool same_item(const ItemRecord& a, const ItemRecord& b);

// Where the item loaded as `loaded` from record `record` lies in `items`
// now: `record` itself when that is still the item, else the nearest
// record below it that is (a delete elsewhere moved it down); 0 when it is
// gone.
int locate_item(const Items& items, const ItemRecord& loaded, int record);

// Whether the draft's schedule (times, frequency, as needed, start, repeat
// rule) differs from what was loaded.
bool draft_schedule_changed(const ItemDraft& draft);

// Saves the draft as described above, and hands the next alarm off, all
// under one hold of the store lock. Returns the record number written (the
// draft's record from then on), or 0 when nothing could be written (the
// draft is left as it was). `appended` (optional) says whether the item was
// appended: a new item, or one deleted elsewhere while it was open.
[[nodiscard]] int draft_save(ItemDraft& draft, AlarmChoice* hand_off = nullptr, bool* appended = nullptr);

// Deletes the draft's item where it now lies, re-links the log's entries to
// the renumbered items and hands the next alarm off, under one hold of the
// store lock. 1 when it was deleted; 0 when it was never stored or is gone
// already (deleted elsewhere), or the master file could not be written.
[[nodiscard]] int draft_delete(ItemDraft& draft);

// The steps of a save, for a caller that writes more under the same hold
// of the store lock (a dose taken: its log entry and the item). The caller
// holds the store lock from draft_find to draft_write.
//
// Where the draft's item lies now (`at`, 0 when it is gone or was never
// stored) and what is stored there: 1, or 0 when the master file cannot be
// read.
[[nodiscard]] int draft_find(const ItemDraft& draft, int& at, ItemRecord& stored);
// The stored record with the draft's changes on it, as described above.
ItemRecord draft_merged(const ItemDraft& draft, const ItemRecord& stored);
// Writes `record` over record `at` (or appends it for 0), bases the draft
// on it and hands the next alarm off. The record number, or 0 (draft
// unchanged) when it could not be written.
[[nodiscard]] int draft_write(ItemDraft& draft, int at, const ItemRecord& record, AlarmChoice* hand_off);

// Bases the draft on `stored`, now at `record`: every field the person has
// not changed takes the stored value, the changed ones stay changed (six
// doubles in a row entry by entry).
void draft_rebase(ItemDraft& draft, const ItemRecord& stored, int record);

}  // namespace dnv
