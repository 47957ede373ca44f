// What a person with many items waits for when a list opens: the day
// schedule's rows, the today list's two lists and the medication list, each
// filled from a master file of 1,000 items (fixed times, hourly series,
// weekly and monthly rules, medications and to-dos) beside a log of 20,000
// entries, and the yardstick of reading the master file's bytes once. The
// same fills into the screens' lists are in views_screen_bench.cpp.
#include <benchmark/benchmark.h>

#include "bench/views_data.h"
#include "views/day_list.h"
#include "views/item_list.h"

namespace {

using namespace dnv;
using namespace bench_views;

template <typename Fill>
void fill_bench(benchmark::State& state, Fill fill) {
    DataFolder dir;
    write_files();
    size_t rows = 0;
    for (auto _ : state) rows = fill();
    state.counters["rows"] = static_cast<double>(rows);
}

// The day schedule: every dose of the day's medications.
void BM_DaySchedule1000(benchmark::State& state) {
    fill_bench(state, [] {
        std::vector<DayEntry> rows;
        fill_day_med_rows(DAY, rows);
        return rows.size();
    });
}
BENCHMARK(BM_DaySchedule1000)->Unit(benchmark::kMillisecond);

// The today list: the same medication rows, then the to-do rows.
void BM_TodayList1000(benchmark::State& state) {
    fill_bench(state, [] {
        std::vector<DayEntry> meds, todos;
        fill_day_med_rows(DAY, meds);
        fill_day_task_rows(DAY, todos);
        return meds.size() + todos.size();
    });
}
BENCHMARK(BM_TodayList1000)->Unit(benchmark::kMillisecond);

// The medication list: every medication sorted by name, with the row texts.
void BM_MedicationList1000(benchmark::State& state) {
    fill_bench(state, [] {
        std::vector<DayEntry> rows;
        fill_item_rows(KIND_MEDICATION, rows);
        size_t bytes = 0;
        for (size_t k = 0; k < rows.size(); ++k) bytes += item_row_text(static_cast<int>(k) + 1, rows[k]).size();
        benchmark::DoNotOptimize(bytes);
        return rows.size();
    });
}
BENCHMARK(BM_MedicationList1000)->Unit(benchmark::kMillisecond);

// The yardstick: the master file's bytes read once.
void BM_ReadMaster1000(benchmark::State& state) {
    DataFolder dir;
    write_files();
    for (auto _ : state) {
        Bytes bytes;
        if (!read_whole_file(data_path(MASTER_FILE), bytes)) state.SkipWithError("cannot read the master file");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(data_path(MASTER_FILE)));
}
BENCHMARK(BM_ReadMaster1000)->Unit(benchmark::kMillisecond);

}  // namespace
