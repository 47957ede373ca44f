// The list fills as the screens do them: rows built from the master file of
// 1,000 items and put into a real list view (Qt's offscreen platform), for
// the day schedule, the today screen's two lists and the medication list.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <functional>

#include "bench/views_data.h"
#include "kit/screen.h"
#include "views/item_list.h"
#include "views/item_list_screen.h"

namespace {

using namespace dnv;
using namespace bench_views;

const bool offscreen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

constexpr int LIST = 1;
constexpr int SECOND_LIST = 2;

// Opens a screen with two item lists and runs the timed loop in it.
void on_screen(benchmark::State& state, const std::function<int(kit::Screen&)>& fill) {
    DataFolder dir;
    write_files();
    kit::ScreenDef def;
    def.dialog = 999;
    def.name = "bench";
    def.controls = {kit::list_view(LIST, kit::du(0, 19, 137, 131)), kit::list_view(SECOND_LIST, kit::du(0, 96, 137, 55))};
    int rows = 0;
    def.on_init = [&](kit::Screen& s) {
        setup_item_list(s, LIST);
        setup_item_list(s, SECOND_LIST);
        for (auto _ : state) rows = fill(s);
        kit::end_screen(s, 0);
    };
    kit::run_screen(def);
    state.counters["rows"] = rows;
}

void BM_DayScheduleScreenFill1000(benchmark::State& state) {
    on_screen(state, [](kit::Screen& s) {
        fill_day_med_list(s, LIST, DAY);
        return kit::list_count(s, LIST);
    });
}
BENCHMARK(BM_DayScheduleScreenFill1000)->Unit(benchmark::kMillisecond);

void BM_TodayScreenFill1000(benchmark::State& state) {
    on_screen(state, [](kit::Screen& s) {
        fill_day_med_list(s, LIST, DAY);
        fill_day_task_list(s, SECOND_LIST, DAY);
        return kit::list_count(s, LIST) + kit::list_count(s, SECOND_LIST);
    });
}
BENCHMARK(BM_TodayScreenFill1000)->Unit(benchmark::kMillisecond);

void BM_MedicationListScreenFill1000(benchmark::State& state) {
    on_screen(state, [](kit::Screen& s) {
        fill_item_list(s, LIST, KIND_MEDICATION);
        return kit::list_count(s, LIST);
    });
}
BENCHMARK(BM_MedicationListScreenFill1000)->Unit(benchmark::kMillisecond);

}  // namespace
