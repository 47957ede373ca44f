// Record store costs, and what copying a file of the same size once costs,
// so each figure can be read as a ratio to that copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "platform/file_io.h"
#include "store/record_file.h"
#include "store/record_writer.h"

namespace {

using namespace dnv;

// Each sample record's length in bytes; make_file's offset arithmetic assumes every record is this
// long plus one 0x1A byte.
constexpr size_t RECORD_SIZE = 60;

struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dnv-bench-XXXXXX").string();
        // Holds the newly made folder, or "/tmp" when mkdtemp fails.
        path = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Fills `size` bytes with one letter picked by seed modulo 26, so seed 0 gives 'a' and seed 27
// gives 'b'.
RecordBuilder record_of(size_t size, int seed) {
    RecordBuilder b;
    b.bytes.assign(size, static_cast<std::uint8_t>('a' + seed % 26));
    return b;
}

// Opens, or creates, the file, appends one record and closes it again, so every append pays a full
// open and close; returns record_file_append's result.
int append_one(const std::string& file, size_t size, int seed) {
    auto f = record_file_open_or_create(file);
    RecordBuilder b = record_of(size, seed);
    const int n = record_file_append(*f, b);
    record_file_close(f);
    return n;
}

// A file of `count` records written once, kept as bytes to restore from.
Bytes make_file(const std::string& file, int count) {
    // Layout: 76 filler bytes, then the record count as two big-endian bytes (only its low 16 bits
    // survive), then one 8-byte entry per record whose first four bytes hold that record's offset.
    Bytes bytes(76, '0');
    bytes.push_back(static_cast<std::uint8_t>(count >> 8));
    bytes.push_back(static_cast<std::uint8_t>(count));
    // Record data starts after the 78-byte head and the entry table: for 1000 records, the first
    // record is at 78 + 8000 = 8078.
    std::uint32_t offset = static_cast<std::uint32_t>(78 + 8 * count);
    for (int k = 0; k < count; ++k) {
        std::uint8_t entry[8] = {};
        store_be32(entry, offset);
        bytes.insert(bytes.end(), entry, entry + 8);
        // Each record plus its 0x1A byte spans RECORD_SIZE + 1 = 61 bytes, so the second record of
        // 1000 is at 8139.
        offset += RECORD_SIZE + 1;
    }
    for (int k = 0; k < count; ++k) {
        RecordBuilder b = record_of(RECORD_SIZE, k);
        bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.end());
        bytes.push_back(0x1A);
    }
    bench::put_file(file, bytes);
    return bytes;
}

// The file is removed at the start of each iteration so it is rebuilt from empty; one iteration
// only, and file_bytes reports the size it ended with.
void BM_AppendOneByOne(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    for (auto _ : state) {
        std::filesystem::remove(file);
        for (int k = 0; k < count; ++k) append_one(file, RECORD_SIZE, k);
    }
    state.counters["file_bytes"] = static_cast<double>(file_size(file));
}
BENCHMARK(BM_AppendOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReplaceMiddleWithLonger(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    const Bytes original = make_file(file, count);
    for (auto _ : state) {
        // The original bytes are restored untimed, so every iteration edits the same file.
        state.PauseTiming();
        bench::put_file(file, original);
        state.ResumeTiming();
        auto f = record_file_open(file, OPEN_READ_WRITE);
        // The new record is 20 bytes longer than the one it replaces, at index count / 2, so the
        // records after it must move.
        RecordBuilder b = record_of(RECORD_SIZE + 20, 7);
        benchmark::DoNotOptimize(record_file_write(*f, count / 2, b));
        record_file_close(f);
    }
}
BENCHMARK(BM_ReplaceMiddleWithLonger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DeleteFirst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    const Bytes original = make_file(file, count);
    for (auto _ : state) {
        state.PauseTiming();
        bench::put_file(file, original);
        state.ResumeTiming();
        auto f = record_file_open(file, OPEN_READ_WRITE);
        // Records are numbered from 1, as the read loop below also assumes, so this deletes the
        // first record.
        benchmark::DoNotOptimize(record_file_delete(*f, 1));
        record_file_close(f);
    }
}
BENCHMARK(BM_DeleteFirst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ReadEveryRecord(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    make_file(file, count);
    for (auto _ : state) {
        auto f = record_file_open(file, OPEN_READ);
        const int n = record_file_count(*f);
        size_t total = 0;
        // The summed sizes are kept so that the reads are not optimized away.
        for (int k = 1; k <= n; ++k) total += record_file_read(*f, k).size();
        record_file_close(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadEveryRecord)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The yardsticks: one copy of a file of the same size, plain, and flushed
// and renamed into place like every write of the store.
void BM_CopyFileOnce(benchmark::State& state) {
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    make_file(file, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration overwrites the same copy.
        std::filesystem::copy_file(file, dir.path + "/copy.pdb", std::filesystem::copy_options::overwrite_existing);
    }
}
BENCHMARK(BM_CopyFileOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CopyFileOnceDurably(benchmark::State& state) {
    TempDir dir;
    const std::string file = dir.path + "/DNVMst.pdb";
    make_file(file, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bytes bytes;
        // The read is timed together with the atomic replace.
        if (!read_whole_file(file, bytes)) state.SkipWithError("cannot read the file");
        benchmark::DoNotOptimize(replace_file_atomically(dir.path + "/copy.pdb", bytes));
    }
}
BENCHMARK(BM_CopyFileOnceDurably)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
