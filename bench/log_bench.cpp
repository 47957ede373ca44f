// What a person with a long history waits for on the log screens: the list
// of 20,000 entries with its rate, the spreadsheet export of them, and the
// purge of the entries older than ten days (half of them), each beside one
// durable copy of the log file, so each figure reads as a ratio to it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/log_entry.h"
#include "log/log_export.h"
#include "log/log_view.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "store/typed_records.h"

namespace {

using namespace dnv;
using bench::container;
using bench::DataFolder;

constexpr int LOG_ENTRIES = 20000;
const int TODAY = day_from_civil(2026, 3, 1);

// Entries spread evenly over the last three weeks, the newest today: about
// half of them more than ten days old.
std::vector<Bytes> log_records(int count) {
    std::vector<Bytes> records;
    for (int k = 0; k < count; ++k) {
        LogEntry e;
        e.dose_day = TODAY - 20 + k * 21 / count;
        e.dose_time = 0.25f + 0.03f * static_cast<float>(k % 20);
        e.recorded_time = e.dose_time;
        e.taken_time = k % 10 ? e.dose_time : -1.0;
        e.name = "Medication number " + std::to_string(k % 1000) + " 50mg";
        e.status = k % 10 ? LOG_TAKEN : LOG_MISSED;
        e.reason = k % 10 ? "" : "Asleep";
        e.item_index = k % 7;
        records.push_back(record_bytes(LOG_FIELDS, e));
    }
    return records;
}

Bytes log_file(int count = LOG_ENTRIES) { return container(log_records(count)); }

// The log list: every row newest first, and the overall rate.
void BM_LogList20000(benchmark::State& state) {
    DataFolder dir;
    bench::put_file(data_path(LOG_FILE), log_file());
    for (auto _ : state) {
        std::vector<LogRow> rows;
        int yes = 0;
        log_rows(rows, yes);
        benchmark::DoNotOptimize(compliance_rate(yes, static_cast<int>(rows.size())));
    }
}
BENCHMARK(BM_LogList20000)->Unit(benchmark::kMillisecond);

// The export written to the data folder.
void BM_Export20000(benchmark::State& state) {
    DataFolder dir;
    bench::put_file(data_path(LOG_FILE), log_file());
    std::string name;
    for (auto _ : state) benchmark::DoNotOptimize(log_export(name, TODAY + 0.5));
    state.counters["export_bytes"] = static_cast<double>(file_size(data_path(name)));
}
BENCHMARK(BM_Export20000)->Unit(benchmark::kMillisecond);

// The purge of entries older than ten days: about half of the 20,000 go.
void BM_PurgeOld20000(benchmark::State& state) {
    DataFolder dir;
    const Bytes log = log_file();
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log_purge_old(TODAY + 0.5, &removed));
    }
    state.counters["removed"] = removed;
}
BENCHMARK(BM_PurgeOld20000)->Unit(benchmark::kMillisecond);

// The purge as each entry deleted on its own would cost, on a log of 1,000
// entries of which 500 are old (20,000 would take minutes).
void BM_PurgeEntryByEntry1000(benchmark::State& state) {
    DataFolder dir;
    const Bytes log = log_file(1000);
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(data_path(LOG_FILE), log);
        state.ResumeTiming();
        auto file = record_file_open(data_path(LOG_FILE), OPEN_READ_WRITE);
        for (int n = record_file_count(*file); n >= 1; --n) {
            const Bytes r = record_file_read(*file, n);
            if (r.size() >= 4 && static_cast<std::int32_t>(load_be32(r.data())) < TODAY - PURGE_KEEP_DAYS)
                benchmark::DoNotOptimize(record_file_delete(*file, n));
        }
        record_file_close(file);
    }
}
BENCHMARK(BM_PurgeEntryByEntry1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The yardstick: one durable copy of the log file.
void BM_DurableCopyOfLog20000(benchmark::State& state) {
    DataFolder dir;
    const Bytes log = log_file();
    const std::string file = dir.path + "/copy.pdb";
    for (auto _ : state) benchmark::DoNotOptimize(replace_file_atomically(file, log));
    state.counters["file_bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_DurableCopyOfLog20000)->Unit(benchmark::kMillisecond);

}  // namespace
