#include "schedule/item_draft.h"

#include "log/log_file.h"
#include "platform/file_io.h"
#include "schedule/next_alarm.h"
#include "schedule/occurrence.h"

namespace dnv {
namespace {

// The fields a settled dose (or a postponement) changes: they say nothing
// about which item a record is.
constexpr std::string_view SETTLED_FIELDS[] = {
    "next_due_day", "next_due_time", "due_offset", "pill_count", "dose_times", "frequency", "as_needed"};

// The fields that make up the schedule.
constexpr std::string_view SCHEDULE_FIELDS[] = {
    "frequency",  "dose_times",   "as_needed",      "start_day",       "last_day",
    "repeat_type", "repeat_end", "repeat_every", "repeat_weekdays", "repeat_week_of_month"};

// The next due moment: the day, the time and the postponement.
constexpr std::string_view NEXT_DUE_FIELDS[] = {"next_due_day", "next_due_time", "due_offset"};

static_assert(fields_named(ITEM_FIELDS, SETTLED_FIELDS));
static_assert(fields_named(ITEM_FIELDS, SCHEDULE_FIELDS));
static_assert(fields_named(ITEM_FIELDS, NEXT_DUE_FIELDS));

double scheduled_moment(const ItemRecord& item) {
    return static_cast<double>(item.next_due_day) + item.next_due_time;
}

bool same_next_dose(const ItemRecord& a, const ItemRecord& b) {
    return a.next_due_day == b.next_due_day && a.next_due_time == b.next_due_time;
}

const ItemRecord* item_at(const Items& items, int record) {
    for (const auto& [n, item] : items)
        if (n == record) return &item;
    return nullptr;
}

}  // namespace

ItemDraft draft_new(bool medication) {
    ItemDraft d;
    d.loaded.is_medication = medication ? 1 : 0;
    d.item = d.loaded;
    return d;
}

int draft_load(int record, ItemDraft& draft) {
    ItemRecord item;
    if (!master_read(record, item)) return 0;
    draft.record = record;
    draft.loaded = item;
    draft.item = item;
    return 1;
}

bool same_item(const ItemRecord& a, const ItemRecord& b) {
    return fields_equal_except(ITEM_FIELDS, a, b, SETTLED_FIELDS);
}

int locate_item(const Items& items, const ItemRecord& loaded, int record) {
    if (record < 1) return 0;
    int best = 0;
    for (const auto& [n, item] : items) {
        if (n > record || !same_item(item, loaded)) continue;
        if (n > best) best = n;  // deletes only move an item down: the nearest below
    }
    return best;
}

bool draft_schedule_changed(const ItemDraft& draft) {
    return !fields_equal(ITEM_FIELDS, draft.loaded, draft.item, SCHEDULE_FIELDS);
}

ItemRecord draft_merged(const ItemDraft& d, const ItemRecord& stored) {
    ItemRecord merged = stored;
    record_merge(ITEM_FIELDS, d.loaded, d.item, merged);
    const bool rescheduled = draft_schedule_changed(d) || !fields_equal(ITEM_FIELDS, d.loaded, d.item, NEXT_DUE_FIELDS);
    if (!rescheduled) return merged;  // the stored next due moment stands
    merged.next_due_day = d.item.next_due_day;
    merged.next_due_time = d.item.next_due_time;
    merged.due_offset = d.item.due_offset;
    // The dose due when the draft was loaded was settled elsewhere since:
    // the draft's next due moment must lie past it.
    const bool settled_elsewhere = d.loaded.next_due_day != NO_DAY && !same_next_dose(stored, d.loaded);
    if (settled_elsewhere && merged.next_due_day != NO_DAY &&
        scheduled_moment(merged) <= scheduled_moment(d.loaded)) {
        compute_next_due(merged, scheduled_moment(d.loaded) + ONE_MINUTE);
        if (merged.next_due_day != NO_DAY && scheduled_moment(merged) <= scheduled_moment(d.loaded)) {
            // A rule that cannot move past the settled dose (as needed, or
            // a damaged record) has no next dose rather than the same one.
            merged.next_due_day = NO_DAY;
            merged.next_due_time = NO_TIME;
        }
    }
    return merged;
}

int draft_find(const ItemDraft& d, int& at, ItemRecord& stored) {
    at = 0;
    if (d.record < 1) return 1;
    // Mostly the item is where it was loaded from: one record read, not a
    // scan of the whole file.
    ItemRecord there;
    if (master_read(d.record, there) && same_item(there, d.loaded)) {
        at = d.record;
        stored = there;
        return 1;
    }
    Items items;
    if (master_load(items) == FileRead::UNREADABLE) return 0;
    at = locate_item(items, d.loaded, d.record);
    if (const ItemRecord* found = item_at(items, at)) stored = *found;
    return 1;
}

int draft_write(ItemDraft& d, int at, const ItemRecord& record, AlarmChoice* hand_off) {
    const int written = at > 0 ? (master_replace({{at, record}}) ? at : 0) : master_append(record);
    if (!written) return 0;
    d.record = written;
    d.loaded = record;
    d.item = record;
    const AlarmChoice choice = schedule_next_alarm();
    if (hand_off) *hand_off = choice;
    return written;
}

int draft_save(ItemDraft& d, AlarmChoice* hand_off, bool* appended) {
    if (appended) *appended = false;
    StoreLockGuard guard(master_path());
    int at = 0;
    ItemRecord stored;
    if (!draft_find(d, at, stored)) return 0;
    const int written = draft_write(d, at, at > 0 ? draft_merged(d, stored) : d.item, hand_off);
    if (appended) *appended = written > 0 && at == 0;
    return written;
}

int draft_delete(ItemDraft& d) {
    // One hold of the store lock: no hand-off and no reader of the log sees
    // the items renumbered but the log not yet re-linked.
    StoreLockGuard guard(master_path());
    int at = 0;
    ItemRecord stored;
    if (!draft_find(d, at, stored) || at == 0 || !master_delete(at)) return 0;
    d.record = -1;
    // The item is gone whatever becomes of the re-link. A log that could
    // not be rewritten keeps its old numbers; corrections check the name
    // before they touch an item, so none can lower the wrong supply.
    (void)log_relink_after_delete(at);
    schedule_next_alarm();
    return 1;
}

void draft_rebase(ItemDraft& d, const ItemRecord& stored, int record) {
    for (const Field<ItemRecord>& f : ITEM_FIELDS) {
        if (f.type == FieldType::DOUBLES6) {
            const auto member = std::get<std::array<double, 6> ItemRecord::*>(f.member);
            for (size_t k = 0; k < 6; ++k)
                if ((d.item.*member)[k] == (d.loaded.*member)[k]) (d.item.*member)[k] = (stored.*member)[k];
        } else if (field_equal(f, d.item, d.loaded)) {
            field_copy(f, stored, d.item);
        }
        field_copy(f, stored, d.loaded);
    }
    if (record >= 1) d.record = record;
}

}  // namespace dnv
