// Replays inputs through a fuzz target without the fuzzer: every file
// named, and every file inside every folder named, once. Built with the
// ordinary compiler, so the seed corpus and every input that once crashed
// are run by the test suite (and under the sanitizers by `make sanitize`).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);
// A target's set-up, when it has one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    (void)LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) (void)LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named = argv[i];
        std::error_code ec;
        if (std::filesystem::is_directory(named, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(named))
                if (entry.is_regular_file()) {
                    failures += replay(entry.path());
                    ++inputs;
                }
        } else if (std::filesystem::exists(named, ec)) {
            failures += replay(named);
            ++inputs;
        }
    }
    std::printf("%d input(s) replayed\n", inputs);
    return failures == 0 ? 0 : 1;
}
