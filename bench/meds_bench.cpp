// What a person waits for on the medication screens: saving an item among
// 1,000 (with the hand-off of the next alarm), a dose taken with a log of
// 20,000 entries, and the re-link of that log after an item is deleted,
// each beside one durable copy of the file it rewrites, so each figure can
// be read as a ratio to that copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/log_entry.h"
#include "meds/drug_fields.h"
#include "meds/take_now.h"
#include "schedule/item_draft.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/timed_start.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "schedule/master_file.h"
#include "log/log_file.h"

namespace {

using namespace dnv;
using bench::container;

constexpr int ITEMS = 1000;
constexpr int LOG_ENTRIES = 20000;
const int DAY = day_from_civil(2030, 1, 1);  // items due then: the hand-off waits

// A data folder of its own, the clock fixed ten days before the items are
// due, harmless reminder starts.
struct DataFolder : bench::DataFolder {
    DataFolder() : bench::DataFolder(DAY - 10 + 0.5) {}
};

ItemRecord sample_item(int k) {
    ItemRecord it;
    it.name = "Medication number " + std::to_string(k) + " 50mg";
    it.frequency = 2;
    it.dose_times = {8.0 / 24, 20.0 / 24, 0, 0, 0, 0};
    it.start_day = DAY - 100;
    it.repeat_type = REPEAT_DAILY;
    it.next_due_day = DAY + k % 30;
    it.next_due_time = 8.0 / 24;
    it.directions = "Take with a full glass of water";
    it.pill_count = 90;
    return it;
}

Bytes master_file() {
    std::vector<Bytes> records;
    for (int k = 1; k <= ITEMS; ++k) {
        records.push_back(record_bytes(ITEM_FIELDS, sample_item(k)));
    }
    return container(records);
}

std::vector<Bytes> log_records() {
    std::vector<Bytes> records;
    for (int k = 0; k < LOG_ENTRIES; ++k) {
        LogEntry e;
        e.dose_day = DAY - LOG_ENTRIES / 4 + k / 4;
        e.dose_time = 0.25f;
        e.recorded_time = 0.25;
        e.taken_time = 0.25;
        e.name = "Medication number " + std::to_string(k % ITEMS) + " 50mg";
        e.status = k % 10 ? LOG_TAKEN : LOG_MISSED;
        e.item_index = k % 7;
        records.push_back(record_bytes(LOG_FIELDS, e));
    }
    return records;
}

Bytes log_file() { return container(log_records()); }

// Saving record 500 of 1,000 as "Done" does: settled, the person's change
// put onto the record as stored, written, the next alarm chosen among all
// items and handed to the timed start. (Opening the draft is not counted.)
void BM_SaveItemAmong1000(benchmark::State& state) {
    DataFolder dir;
    bench::put_file(data_path(MASTER_FILE), master_file());
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ItemDraft draft;
        if (!draft_load(ITEMS / 2, draft)) state.SkipWithError("no record to edit");
        state.ResumeTiming();
        draft.item.purpose = "Purpose " + std::to_string(++k % 10);
        const DrugEntryState st = drug_state_of(draft.item, draft.record);
        benchmark::DoNotOptimize(save_drug(draft, st));
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(data_path(MASTER_FILE)));
}
BENCHMARK(BM_SaveItemAmong1000)->Unit(benchmark::kMillisecond);

// The hand-off alone, as a save that leaves the same item due first makes
// it: the next alarm chosen among 1,000 items, "Access.pdb" found naming it
// already, and the waiting process of the timed start told its moment.
void BM_HandOffAmong1000(benchmark::State& state) {
    DataFolder dir;
    bench::put_file(data_path(MASTER_FILE), master_file());
    for (auto _ : state) benchmark::DoNotOptimize(schedule_next_alarm().record);
}
BENCHMARK(BM_HandOffAmong1000)->Unit(benchmark::kMillisecond);

// "Take Now" of an as-needed dose, answered yes: the log entry appended to
// a log of 20,000 entries.
void BM_TakeDoseWithLogOf20000(benchmark::State& state) {
    DataFolder dir;
    const Bytes log = log_file();
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        ItemDraft draft = draft_new();
        draft.item = sample_item(1);
        draft.item.frequency = FREQ_AS_NEEDED;
        DrugEntryState st = drug_state_of(draft.item, -1);
        state.ResumeTiming();
        const TakeResult r = take_now(draft, st, "Medication", DAY + 0.5, [](const TakePrompt&) { return 1; });
        benchmark::DoNotOptimize(r.end);
    }
    state.counters["file_bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_TakeDoseWithLogOf20000)->Unit(benchmark::kMillisecond);

// The re-link after item 3 was deleted, over a log of 20,000 entries.
void BM_RelinkLogOf20000(benchmark::State& state) {
    DataFolder dir;
    const Bytes log = log_file();
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log_relink_after_delete(3));
    }
    state.counters["file_bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_RelinkLogOf20000)->Unit(benchmark::kMillisecond);

// The same re-link over the log as appends leave it, each record followed
// by its append mark: the re-link drops the marks, so every record after the
// first moves.
void BM_RelinkAppendedLogOf20000(benchmark::State& state) {
    DataFolder dir;
    std::vector<Bytes> records = log_records();
    for (Bytes& r : records) r.push_back(0x1A);
    const Bytes log = container(records);
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log_relink_after_delete(3));
    }
    state.counters["file_bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_RelinkAppendedLogOf20000)->Unit(benchmark::kMillisecond);

// The re-link as each entry written back on its own would cost, on a log of
// 1,000 entries (20,000 would take minutes): what one rebuild saves.
void BM_RelinkEntryByEntryLogOf1000(benchmark::State& state) {
    DataFolder dir;
    std::vector<Bytes> records;
    LogEntry e;
    e.name = "Medication";
    for (int k = 0; k < 1000; ++k) records.push_back(record_bytes(LOG_FIELDS, e));
    const Bytes log = container(records);
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        state.ResumeTiming();
        for (int n = 1000; n >= 1; --n) {
            LogEntry back;
            if (log_read_entry(n, back)) benchmark::DoNotOptimize(log_replace_entry(n, back));
        }
    }
}
BENCHMARK(BM_RelinkEntryByEntryLogOf1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The yardstick: one durable copy (flushed and renamed into place, as every
// write of the store) of a file of that size.
void durable_copy(benchmark::State& state, const Bytes& bytes) {
    DataFolder dir;
    const std::string file = dir.path + "/copy.pdb";
    for (auto _ : state) benchmark::DoNotOptimize(replace_file_atomically(file, bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
void BM_DurableCopyOfMaster1000(benchmark::State& state) { durable_copy(state, master_file()); }
BENCHMARK(BM_DurableCopyOfMaster1000)->Unit(benchmark::kMillisecond);
void BM_DurableCopyOfLog20000(benchmark::State& state) { durable_copy(state, log_file()); }
BENCHMARK(BM_DurableCopyOfLog20000)->Unit(benchmark::kMillisecond);

}  // namespace
