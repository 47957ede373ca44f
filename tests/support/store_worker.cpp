// One write of the store, run as a process of its own so that a test can
// kill it at any point of the write: `dnv_store_worker DIR OPERATION`.
// The data folder is the fixture's; the clock is DOSANOVA_NOW's.
//
//   master-append     an item added to the master file
//   master-update     one item changed in place (read, change, write)
//   log-append        five entries added to the log
//   log-purge         the entries before the fixture's middle day removed
//   log-relink        the log's entries renumbered as after a delete of item 1
//   merge             a beamed master file's records added (the receiver's merge)
//   settle            the ringing dose answered "Taken" (the reminder's settle)
//   emergency-save    one category of the emergency information saved
//
// And, for the tests of writers at once, loops that run for MS
// milliseconds (`dnv_store_worker DIR OPERATION MS TAG`), printing a line
// for each change that went through:
//
//   save-loop         new items saved as the entry screen saves them
//                     ("created NAME"), every third deleted again as the
//                     entry screen deletes ("deleted NAME")
//   merge-loop        beamed items merged ("created NAME") and beamed log
//                     entries added ("logged NAME"), each followed by the
//                     hand-off of the next alarm, as the receiver does
//   settle-loop       every dose that rings answered "Taken", as the
//                     reminder does ("settled NAME DAY TIME")
//
// Exit status 0 when the write went through, 1 when it failed, 2 for a bad
// command line. Test support only; never part of the programs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emergency/emergency_info.h"
#include "log/log_file.h"
#include "platform/data_dir.h"
#include "platform/start_options.h"
#include "remind/alarm_state.h"
#include "schedule/item_draft.h"
#include "schedule/master_file.h"
#include "schedule/next_alarm.h"
#include "store/typed_records.h"

namespace dnv {
namespace {

ItemRecord item_named(const std::string& name) {
    ItemRecord it;
    it.name = name;
    it.frequency = 1;
    it.dose_times[0] = 0.375;  // 9:00
    it.repeat_type = 1;
    it.repeat_every = 1;
    it.start_day = 46000;
    it.next_due_day = 46083;
    it.next_due_time = 0.375;
    it.pill_count = 60;
    return it;
}

int run(const std::string& op) {
    if (op == "master-append") {
        return master_append(item_named("Folic acid")) > 0 ? 0 : 1;
    }
    if (op == "master-update")
        return master_update(1, [](ItemRecord& it) {
                   it.pill_count -= 1;
                   it.doctor = "Dr Worker";
                   return true;
               }) == 1
                   ? 0
                   : 1;
    if (op == "log-append") {
        std::vector<LogEntry> entries;
        for (int i = 0; i < 5; ++i) {
            LogEntry e;
            e.dose_day = 46082 - i;
            e.dose_time = 0.5f;
            e.recorded_time = 0.5;
            e.name = "Worker dose " + std::to_string(i);
            e.item_index = 1;
            entries.push_back(e);
        }
        return log_append(entries) == 1 ? 0 : 1;
    }
    if (op == "log-purge") return log_remove_before(46080) == Purge::FAILED ? 1 : 0;
    if (op == "log-relink") return log_relink_after_delete(1) == 1 ? 0 : 1;
    if (op == "merge") {
        std::vector<Bytes> records;
        for (const char* name : {"Beamed A", "Beamed B", "Beamed C", "Beamed D"})
            records.push_back(record_bytes(ITEM_FIELDS, item_named(name)));
        return master_append_records(records) == 1 ? 0 : 1;
    }
    if (op == "settle") {
        AlarmTick tick;
        if (alarm_tick(tick) != 1 || tick.ringing.empty()) return 1;
        return alarm_answer(tick.ringing.front(), AlarmAnswer::TAKEN) == AnswerEnd::SETTLED ? 0 : 1;
    }
    if (op == "emergency-save") return emergency_save(1, "Penicillin\r\nLatex\r\nBee stings", false) == 1 ? 0 : 1;
    return 2;
}

int run_loop(const std::string& op, int ms, const std::string& tag) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int n = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++n;
        const std::string name = tag + " " + std::to_string(n);
        if (op == "save-loop") {
            ItemDraft draft = draft_new();
            draft.item.name = name;
            draft.item.as_needed = 1;
            if (draft_save(draft) <= 0) continue;
            std::printf("created %s\n", name.c_str());
            if (n % 3 == 0 && draft_delete(draft) == 1) std::printf("deleted %s\n", name.c_str());
        } else if (op == "merge-loop") {
            ItemRecord it = item_named(name);
            it.next_due_day = 46090;  // a week on: never rings here
            if (master_append_records({record_bytes(ITEM_FIELDS, it)}) == 1) {
                std::printf("created %s\n", name.c_str());
                (void)schedule_next_alarm();
            }
            LogEntry e;
            e.dose_day = 46082;
            e.dose_time = 0.25f;
            e.name = name;
            if (log_append({e}) == 1) std::printf("logged %s\n", name.c_str());
        } else if (op == "settle-loop") {
            AlarmTick tick;
            if (alarm_tick(tick) != 1) continue;
            for (const Alarm& a : tick.ringing)
                if (alarm_answer(a, AlarmAnswer::TAKEN) == AnswerEnd::SETTLED)
                    std::printf("settled %s %d %.6f\n", a.item.name.c_str(), a.due_day, a.due_time);
        } else {
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace
}  // namespace dnv

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: dnv_store_worker DIR OPERATION [MS TAG]\n");
        return 2;
    }
    dnv::StartOptions opts;
    std::string error;
    if (dnv::read_start_option("--data-dir", argv[1], opts, error) != 1) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    dnv::apply_start_options(opts);
    if (argc == 5) return dnv::run_loop(argv[2], std::atoi(argv[3]), argv[4]);
    return dnv::run(argv[2]);
}
