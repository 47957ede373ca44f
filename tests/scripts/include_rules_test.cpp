// scripts/include-rules against small source trees made here: a clean tree
// passes, and each kind of violation added to it is reported with its file
// and line, alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace dnv {
namespace {

namespace fs = std::filesystem;

// The subsystem folders of the tree: two of logic and screens, one of
// screens only. The list spans lines, with a comment, as a build file may.
constexpr const char* CMAKE_LISTS =
    "cmake_minimum_required(VERSION 3.25)\n"
    "set(DNV_FOLDERS store log  # records, then the log\n"
    "    prompts)\n"
    "set(DNV_SCREEN_FOLDERS prompts)\n";

// A tree that keeps every rule, with a file of every kind and the things
// that look like violations but are none.
const std::vector<std::pair<std::string, std::string>> CLEAN_TREE = {
    // A folder of the tree named as a system one has (sound/) is the tree's.
    {"store/record_file.h", "#pragma once\n#include <string>\n#include \"platform/file_io.h\"\n#include \"sound/clip.h\"\n"},
    {"sound/clip.h", "#pragma once\n"},
    {"store/record_file.cpp",
     "#include \"store/record_file.h\"\n"
     "#include <cerrno>\n#include <csignal>\n#include <cstdlib>\n#include <ctime>\n"
     "// #include <unistd.h> is not needed: platform/file_io.h has it all\n"
     "/* nor <QString>:\n#include <QString>\n*/\n"
     "void f(Process& p, Child* c) {\n"
     "    p.kill(9); c->kill(9); Process::kill(9); my_setenv(\"kill(\");\n"
     "    const char* s = \"mkdtemp(x)\"; std::remove(s);  // mkdtemp() would be platform's\n"
     "}\n"},
    {"log/log_entry.h", "#pragma once\n#include \"store/record_file.h\"\n"},
    {"log/log_screen.h", "#pragma once\n#include \"kit/screen.h\"\n"},
    {"log/log_screen.cpp",
     "#include \"log/log_screen.h\"\n#include \"log/log_entry.h\"\n#include \"prompts/ask_box.h\"\n"
     "#include \"kit/screen.h\"\n#include <vector>\n"},
    {"log/log_tour.cpp", "#include \"log/log_screen.h\"\n#include \"testkit/tour.h\"\n"},
    {"prompts/ask_box.h", "#pragma once\n#include \"kit/screen.h\"\n"},
    {"prompts/ask_box.cpp", "#include \"prompts/ask_box.h\"\n#include \"store/record_file.h\"\n"},
    {"platform/file_io.h", "#pragma once\n#include <string>\n"},
    {"platform/file_io.cpp",
     "#include \"platform/file_io.h\"\n#include <fcntl.h>\n#include <sys/stat.h>\n#include <unistd.h>\n"
     "#include <stdlib.h>\nint f(char* p) { return ::mkdtemp(p) != nullptr; }\n"},
    {"platform/sound_qt.h", "#pragma once\n#include <string>\n"},
    {"platform/sound_qt.cpp", "#include \"platform/sound_qt.h\"\n#include <QMediaPlayer>\n#include \"sound_qt.moc\"\n"},
    {"kit/screen.h", "#pragma once\n#include \"platform/file_io.h\"\n"},
    {"kit/qt_internal.h", "#pragma once\n#include <QWidget>\n"},
    {"kit/lists.h", "#pragma once\n#include \"kit/qt_internal.h\"\n"},
    {"kit/screen.cpp", "#include \"kit/screen.h\"\n#include \"kit/lists.h\"\n#include <QtWidgets/QWidget>\n"},
    {"tools/dnv/main.cpp",
     "#include <signal.h>\n#include <unistd.h>\n#include \"store/record_file.h\"\n"
     "int main() { setenv(\"A\", \"b\", 1); }\n"},
    {"tools/dnv/dump.cpp", "#include \"store/record_file.h\"\n#include <cstdio>\n"},
    // Test support and builds are not checked.
    {"tests/store/record_file_test.cpp", "#include <unistd.h>\n#include <QWidget>\n#include \"kit/lists.h\"\n"},
    {"testkit/driver.cpp", "#include <QWidget>\n#include <sys/wait.h>\nvoid f() { ::kill(1, 9); }\n"},
    {"bench/store_bench.cpp", "#include <stdlib.h>\nvoid f(char* p) { ::mkdtemp(p); }\n"},
    {"build/CMakeCache.txt", ""},
    {"build/store/moc_record_file.cpp", "#include <QObject>\n#include <unistd.h>\n"},
};

// Fixture that gives each test a new temporary tree holding the build file and every file of
// CLEAN_TREE, removed again afterwards. A test may add, change or delete files without affecting
// the others.
class IncludeRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is a new folder for each test, so a file one test appends to is back to its
        // clean text in the next.
        root_ = test::make_temp_dir();
        write("CMakeLists.txt", CMAKE_LISTS);
        for (const auto& [path, text] : CLEAN_TREE) write(path, text);
    }
    void TearDown() override { test::remove_tree(root_); }

    // Replaces a file's whole text and first creates every folder its path names, so a path such
    // as tools/dnv/main.cpp needs no folder made beforehand. Binary mode writes each "\n" as
    // given, so the checker counts exactly the lines the test wrote.
    void write(const std::string& path, const std::string& text) {
        const fs::path file = fs::path(root_) / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void append(const std::string& path, const std::string& text) {
        const fs::path file = fs::path(root_) / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::app) << text;
    }

    // Runs the checker on the tree, with a time limit.
    test::ProgramRun check(const std::string& root) const {
        // The checker is run from the source folder under timeout with a 60-second limit, so a
        // checker that hangs fails the test rather than stalling it. The tree's root is its only
        // argument.
        return test::run_program("/usr/bin/timeout", {"60", std::string(DNV_SOURCE_DIR) + "/scripts/include-rules", root});
    }
    // Most tests check the fixture's own tree. The overload taking a root lets
    // WhatIsNoSourceTreeIsSaidSo point the checker at a folder without that build file.
    test::ProgramRun check() const { return check(root_); }

    // Splits output into lines without their newlines; a trailing newline adds no empty last
    // element, so "a\nb\n" gives two lines, which the size checks below rely on.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // Root folder of the temporary tree: set in SetUp, removed in TearDown.
    std::string root_;
};

TEST_F(IncludeRulesTest, ACleanTreePasses) {
    // CLEAN_TREE has 24 files; the five under tests/, testkit/, bench/ and build/ are skipped,
    // leaving the 19 in the summary, so CMakeLists.txt is not among those counted.
    const test::ProgramRun run = check();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The checked files: not those of tests/, testkit/, bench/ or the build.
    EXPECT_EQ(run.out, "include rules hold (19 files)\n");
}

// Each case adds a single violation to the clean tree, expects exactly that one report line plus
// the summary, then puts the tree back so the next case starts clean.
TEST_F(IncludeRulesTest, EachKindOfViolationIsReportedAtItsLine) {
    struct Case {
        const char* what;
        std::string file;  // appended to when it is in the clean tree
        std::string text;
        std::string report;  // the whole line expected
    };
    const Case cases[] = {
        {"logic includes Qt", "store/codec.cpp", "#include <vector>\n#include <QString>\n",
         "store/codec.cpp:2: logic includes the Qt header <QString> (logic is plain C++)"},
        {"logic includes Qt by its module", "log/log_entry.h", "#include <QtCore/QDate>\n",
         "log/log_entry.h:3: logic includes the Qt header <QtCore/QDate> (logic is plain C++)"},
        {"logic includes the kit", "store/codec.h", "#include \"kit/screen.h\"\n",
         "store/codec.h:1: logic includes the kit header kit/screen.h (only screens use the kit)"},
        {"logic includes a screen's header", "store/codec.cpp", "#include \"log/log_screen.h\"\n",
         "store/codec.cpp:1: logic includes the screen header log/log_screen.h (logic never calls a screen)"},
        {"logic includes a header of a screen folder", "log/purge.cpp", "#include \"prompts/ask_box.h\"\n",
         "log/purge.cpp:1: logic includes the screen header prompts/ask_box.h (logic never calls a screen)"},
        {"a screen includes Qt", "log/log_screen.cpp", "#include <QWidget>\n",
         "log/log_screen.cpp:6: screen includes the Qt header <QWidget> (only kit/ and platform/*_qt files include Qt)"},
        {"a file of a screen folder includes Qt", "prompts/pick_date.cpp", "\n#include <QDate>\n",
         "prompts/pick_date.cpp:2: screen includes the Qt header <QDate> (only kit/ and platform/*_qt files include Qt)"},
        {"a screen includes a kit header that brings Qt", "log/purge_screen.h", "#include \"kit/lists.h\"\n",
         "log/purge_screen.h:1: screen includes kit/lists.h, which brings in Qt (screens use only the kit headers "
         "that name no Qt type)"},
        {"a tour includes Qt", "log/log_tour.cpp", "#include <QImage>\n",
         "log/log_tour.cpp:3: tour file includes the Qt header <QImage> (only kit/ and platform/*_qt files include Qt)"},
        {"a program's entry includes Qt", "tools/dnv/main.cpp", "#include <QCoreApplication>\n",
         "tools/dnv/main.cpp:5: program entry includes the Qt header <QCoreApplication> (only kit/ and platform/*_qt "
         "files include Qt)"},
        {"logic includes an OS header", "store/record_file.cpp", "#include <sys/stat.h>\n",
         "store/record_file.cpp:14: includes the operating-system header <sys/stat.h> outside platform/"},
        {"a screen includes an OS header, spaced", "log/log_screen.cpp", "  #  include <unistd.h>\n",
         "log/log_screen.cpp:6: includes the operating-system header <unistd.h> outside platform/"},
        {"a window-system header", "prompts/ask_box.cpp", "#include <X11/Xlib.h>\n",
         "prompts/ask_box.cpp:3: includes the operating-system header <X11/Xlib.h> outside platform/"},
        {"the C form of signals", "store/record_file.h", "#include <signal.h>\n",
         "store/record_file.h:5: includes the operating-system header <signal.h> outside platform/"},
        {"the kit includes an OS header", "kit/screen.cpp", "#include <poll.h>\n",
         "kit/screen.cpp:4: includes the operating-system header <poll.h> outside platform/"},
        {"a tool that is not an entry includes an OS header", "tools/dnv/dump.cpp", "#include \"fcntl.h\"\n",
         "tools/dnv/dump.cpp:3: includes the operating-system header <fcntl.h> outside platform/"},
        {"an OS call through a standard header", "store/record_file.cpp", "int g(char* p) { return !::mkdtemp(p); }\n",
         "store/record_file.cpp:14: calls mkdtemp(), an operating-system function, outside platform/"},
        {"a signal sent through <csignal>", "log/log_screen.cpp", "void stop(int pid) { kill (pid, SIGTERM); }\n",
         "log/log_screen.cpp:6: calls kill(), an operating-system function, outside platform/"},
        {"a platform header includes an OS header", "platform/file_io.h", "#include <unistd.h>\n",
         "platform/file_io.h:3: platform header includes the operating-system header <unistd.h>, which reaches every "
         "file that includes it"},
        {"platform includes a subsystem's header", "platform/file_io.cpp", "#include \"store/record_file.h\"\n",
         "platform/file_io.cpp:7: platform includes store/record_file.h (platform is the bottom layer: it includes "
         "only platform/ headers)"},
        {"platform includes Qt outside a *_qt file", "platform/clock.cpp", "#include <QDateTime>\n",
         "platform/clock.cpp:1: platform file includes Qt (<QDateTime>) but is not named *_qt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fs::path(root_) / c.file;
        // The file's bytes are kept before appending so the case can be undone exactly; a file the
        // case creates is removed instead.
        const bool existed = fs::exists(file);
        const Bytes before = existed ? test::read_bytes(file.string()) : Bytes{};
        append(c.file, c.text);
        const test::ProgramRun run = check();
        // Status 1 means violations were found, apart from 0 for none and 2 for a folder that
        // cannot be checked.
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const std::vector<std::string> got = lines(run.out);
        // Exactly two lines, the report and the summary: a third would mean the added text broke a
        // second rule too. An ASSERT failure returns from the test, so the remaining cases and
        // this case's restore do not run.
        ASSERT_EQ(got.size(), 2u) << run.out;
        EXPECT_EQ(got[0], c.report);
        // rfind at position 0 tests only the start of the line. The file count after "in " is 19
        // or 20, depending on whether the case adds a new file.
        EXPECT_EQ(got[1].rfind("1 include rule violation(s) in ", 0), 0u) << got[1];
        // Restoring before the next case matters because store/record_file.cpp and
        // log/log_screen.cpp are each used by several cases. Left appended, their line numbers
        // would shift and the earlier violation would be reported again.
        if (existed) {
            test::write_bytes(file.string(), before);
        } else {
            fs::remove(file);
        }
    }
}

// The later name, zeta, is written first; the expected list is sorted by path, then line, not by
// the order the files were written.
TEST_F(IncludeRulesTest, EveryViolationIsListedInFileAndLineOrder) {
    write("store/zeta.cpp", "#include <QString>\n#include <unistd.h>\n");
    write("store/alpha.cpp", "\n\n\n\n\n\n\n\n\n#include <poll.h>\n#include <fcntl.h>\nvoid f() { setenv(\"A\", \"b\", 1); }\n");
    const test::ProgramRun run = check();
    EXPECT_EQ(run.status, 1);
    // All five violations precede one summary; 21 files are the clean tree's 19 plus the two
    // written here.
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "store/alpha.cpp:10: includes the operating-system header <poll.h> outside platform/",
                                  "store/alpha.cpp:11: includes the operating-system header <fcntl.h> outside platform/",
                                  "store/alpha.cpp:12: calls setenv(), an operating-system function, outside platform/",
                                  "store/zeta.cpp:1: logic includes the Qt header <QString> (logic is plain C++)",
                                  "store/zeta.cpp:2: includes the operating-system header <unistd.h> outside platform/",
                                  "5 include rule violation(s) in 21 files",
                              }));
}

TEST_F(IncludeRulesTest, TheFoldersComeFromTheBuildFile) {
    // A folder not yet listed is held to the rules of any other source (no
    // OS or Qt header), not yet to those of logic; once listed, it is.
    write("alarms/alarm_file.cpp", "#include \"kit/screen.h\"\n");
    // While alarms/ is not listed in the build file, its kit include passes.
    test::ProgramRun run = check();
    EXPECT_EQ(run.status, 0) << run.out;

    // With alarms named in DNV_FOLDERS, the same file is logic, and its kit include is the first
    // reported line.
    write("CMakeLists.txt", "set(DNV_FOLDERS store log prompts alarms)\nset(DNV_SCREEN_FOLDERS prompts)\n");
    run = check();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.out).front(),
              "alarms/alarm_file.cpp:1: logic includes the kit header kit/screen.h (only screens use the kit)");

    // Listed among the screen folders, its files are screens, and the kit is theirs.
    write("CMakeLists.txt", "set(DNV_FOLDERS store log prompts alarms)\nset(DNV_SCREEN_FOLDERS prompts alarms)\n");
    // Listed among DNV_SCREEN_FOLDERS as well, the kit include passes again.
    run = check();
    EXPECT_EQ(run.status, 0) << run.out;
}

// A folder the checker cannot read as a tree gets status 2, nothing on standard output, and a
// message on the error stream.
TEST_F(IncludeRulesTest, WhatIsNoSourceTreeIsSaidSo) {
    struct Case {
        const char* what;
        std::string cmake_lists;  // empty: none
        std::string message;
    };
    const Case cases[] = {
        {"no build file", "", "include-rules: no CMakeLists.txt in"},
        {"no list of folders", "project(X)\nset(DNV_SCREEN_FOLDERS prompts)\n", "include-rules: no DNV_FOLDERS in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own temporary folder rather than the fixture's root, whose build file
        // would make the tree valid.
        const std::string root = test::make_temp_dir();
        // With an empty cmake_lists no build file is written at all; the second case writes one
        // without DNV_FOLDERS.
        if (!c.cmake_lists.empty()) std::ofstream(root + "/CMakeLists.txt") << c.cmake_lists;
        const test::ProgramRun run = check(root);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Only the start of the message is compared; whatever follows "in" is not checked.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        test::remove_tree(root);
    }
}

}  // namespace
}  // namespace dnv
