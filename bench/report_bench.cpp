// The doctor's report of a long history: a log of 20,000 entries (four
// doses a day of five medications, about fourteen years) reported over its
// whole period, written as a PDF through the PDF module; the pages as a
// counter. Beside it, its parts on their own (the content read from the
// files, the pages laid out); the yardstick, one durable copy of the same
// log, is log_bench's BM_DurableCopyOfLog20000.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/paper.h"
#include "report/report.h"
#include "report/report_layout.h"
#include "schedule/item.h"
#include "store/typed_records.h"

namespace {

using namespace dnv;
using bench::DataFolder;

constexpr int LOG_ENTRIES = 20000;
constexpr int PER_DAY = 4;
constexpr int DAYS = LOG_ENTRIES / PER_DAY;
const int TODAY = day_from_civil(2026, 3, 1);
const char* const NAMES[] = {"Atorvastatin 20mg", "Lisinopril 10mg", "Metformin 500mg", "Levothyroxine 50mcg",
                             "Omeprazole 20mg"};

Bytes log_file() {
    std::vector<Bytes> records;
    for (int k = 0; k < LOG_ENTRIES; ++k) {
        LogEntry e;
        e.dose_day = TODAY - DAYS + 1 + k / PER_DAY;
        e.dose_time = 0.25f + 0.15f * static_cast<float>(k % PER_DAY);
        e.recorded_time = e.dose_time;
        e.taken_time = k % 10 ? e.dose_time + 0.01 : -1.0;
        e.name = NAMES[k % 5];
        e.status = k % 10 ? LOG_TAKEN : LOG_MISSED;
        e.reason = k % 10 ? "" : "Asleep";
        e.notes = k % 25 ? "" : "Felt dizzy in the morning, took it with food afterwards";
        records.push_back(record_bytes(LOG_FIELDS, e));
    }
    return bench::container(records);
}

Bytes master_file() {
    std::vector<Bytes> records;
    for (const char* name : NAMES) {
        ItemRecord it;
        it.name = name;
        it.frequency = 2;
        it.dose_times = {0.25, 0.75, 0, 0, 0, 0};
        it.start_day = TODAY - DAYS;
        it.repeat_type = REPEAT_DAILY;
        it.pill_count = 60;
        records.push_back(record_bytes(ITEM_FIELDS, it));
    }
    return bench::container(records);
}

const ReportOptions WHOLE_PERIOD = {TODAY - DAYS + 1, TODAY, false};
const VariantTime NOW = TODAY + 0.5;

void put_files() {
    bench::put_file(data_path(LOG_FILE), log_file());
    bench::put_file(data_path(MASTER_FILE), master_file());
}

// The whole report: read, laid out, drawn and written.
void BM_ReportPdf20000(benchmark::State& state) {
    DataFolder dir;
    put_files();
    const std::string pdf = dir.path + "/report.pdf";
    int pages = 0;
    for (auto _ : state) {
        if (!report_write_counted(pdf, WHOLE_PERIOD, NOW, pages)) state.SkipWithError("the report was not written");
    }
    state.counters["pages"] = pages;
    state.counters["pdf_bytes"] = static_cast<double>(file_size(pdf));
}
BENCHMARK(BM_ReportPdf20000)->Unit(benchmark::kMillisecond);

// Its content alone, read from the files.
void BM_ReportContent20000(benchmark::State& state) {
    DataFolder dir;
    put_files();
    for (auto _ : state) {
        ReportContent content;
        benchmark::DoNotOptimize(report_content(WHOLE_PERIOD, NOW, content));
    }
}
BENCHMARK(BM_ReportContent20000)->Unit(benchmark::kMillisecond);

// Its pages laid out, from content read once.
void BM_ReportLayout20000(benchmark::State& state) {
    DataFolder dir;
    put_files();
    ReportContent content;
    if (!report_content(WHOLE_PERIOD, NOW, content)) state.SkipWithError("no content");
    size_t pages = 0;
    for (auto _ : state) pages = report_layout(content, PaperSize::A4).pages.size();
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReportLayout20000)->Unit(benchmark::kMillisecond);

}  // namespace
