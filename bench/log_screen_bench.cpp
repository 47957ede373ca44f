// The "Drug Log" list filled as the screen fills it: 20,000 entries read,
// their rows put into a real two-column list view (Qt's offscreen platform)
// and the rate shown.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "bench/bench_support.h"
#include "kit/screen.h"
#include "log/log_entry.h"
#include "log/log_screen.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "store/typed_records.h"

namespace {

using namespace dnv;

// Runs during static initialization, before any benchmark starts Qt through run_screen; the last
// argument 0 keeps a platform already set in the environment.
const bool offscreen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

void BM_LogScreenFill20000(benchmark::State& state) {
    bench::DataFolder dir;
    std::vector<Bytes> records;
    for (int k = 0; k < 20000; ++k) {
        LogEntry e;
        // Days step from 20 before the fixed date up to that date: k = 0 gives -20, and k = 19999
        // gives -20 + 419979 / 20000 = -20 + 20 = 0.
        e.dose_day = day_from_civil(2026, 3, 1) - 20 + k * 21 / 20000;
        e.dose_time = 0.25f;
        e.taken_time = k % 10 ? 0.26 : -1.0;
        e.name = "Medication number " + std::to_string(k % 1000) + " 50mg";
        e.status = k % 10 ? LOG_TAKEN : LOG_MISSED;
        records.push_back(record_bytes(LOG_FIELDS, e));
    }
    bench::put_file(data_path(LOG_FILE), bench::container(records));
    kit::ScreenDef def;
    def.dialog = 999;
    def.name = "bench";
    def.controls = {kit::list_view(LOG_LIST, kit::du(0, 23, 138, 121)), kit::label(LOG_RATE, "", kit::du(104, 2, 20, 8))};
    // The timing loop runs inside on_init, once the screen exists, so every iteration refills the
    // same live list view; end_screen then closes the screen so run_screen returns and the
    // benchmark can end.
    def.on_init = [&](kit::Screen& s) {
        for (auto _ : state) fill_log_list(s);
        state.counters["rows"] = kit::list_count(s, LOG_LIST);
        kit::end_screen(s, 0);
    };
    kit::run_screen(def);
}
BENCHMARK(BM_LogScreenFill20000)->Unit(benchmark::kMillisecond);

}  // namespace
