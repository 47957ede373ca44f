// What the beam commands send: the share note, the item record, the log
// export and the master file, and that files made for a transfer are gone
// once it has ended, however it ended.
#include "ir/beam_payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "log/log_entry.h"
#include "log/log_export.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "schedule/item.h"
#include "support/test_support.h"
#include "log/log_file.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

class BeamPayloadTest : public test::DataDirTest {
protected:
    void SetUp() override {
        test::DataDirTest::SetUp();
        settings_reset();
    }
    void TearDown() override {
        settings_reset();
        test::DataDirTest::TearDown();
    }

    // A sender that notes the path it was given and the file's bytes at the
    // moment of sending (a file that is not there sends nothing).
    SendFile recorder() {
        return [this](const std::string& p) {
            sent_paths.push_back(p);
            sent.push_back(test::read_bytes(p));
            return true;
        };
    }

    void write_settings(const std::string& ini) { test::write_bytes(path(SETTINGS_FILE), Bytes(ini.begin(), ini.end())); }

    std::vector<std::string> sent_paths;
    std::vector<Bytes> sent;
};

// The note: three lines, CR LF between them and none after, 8-bit, the web
// address of the installation's settings on its last line; written anew
// over an old note.
TEST_F(BeamPayloadTest, TheShareNoteIsWrittenAndReplaced) {
    test::write_bytes(path(SHARE_NOTE_FILE), Bytes(500, 'o'));
    write_settings("[dosanova]\nshare_note_url = https://dosanova.example/caf\xC3\xA9\n");

    ASSERT_EQ(write_share_note(), 1);
    const std::string note = text_of(test::read_bytes(path(SHARE_NOTE_FILE)));
    EXPECT_EQ(note, utf8_to_cp1252(share_note_text())) << "the screens show the same text";
    const std::vector<std::string> lines = lines_of(note);
    ASSERT_EQ(lines.size(), 3u) << note;
    EXPECT_NE(lines[0].find("Dosanova"), std::string::npos);
    const std::string url = "https://dosanova.example/caf\xE9";  // one byte for the e acute
    ASSERT_GE(lines[2].size(), url.size());
    EXPECT_EQ(lines[2].substr(lines[2].size() - url.size()), url);
    EXPECT_EQ(note.find('\0'), std::string::npos) << "no terminator";
}

TEST_F(BeamPayloadTest, TheNoteStaysThreeLinesWhateverTheAddress) {
    for (const std::string& url : {std::string(), std::string("http://a.example/\r\nsecond\nthird\r")}) {
        const std::string note = share_note_text(url);
        const std::vector<std::string> lines = lines_of(note);
        EXPECT_EQ(lines.size(), 3u) << note;
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.empty()) << note;
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << note;
        }
    }
}

TEST_F(BeamPayloadTest, NoNoteWhereNoFileCanBeMade) {
    ASSERT_EQ(::mkdir(path(SHARE_NOTE_FILE).c_str(), 0755), 0);  // a folder in its place
    EXPECT_EQ(write_share_note(), 0);
}

// Files made only for a transfer are deleted after it, whether the sender
// sent them or gave up; what was sent is what the command stands for.
TEST_F(BeamPayloadTest, FilesMadeForATransferAreDeletedAfterIt) {
    ItemRecord it;
    it.name = "Aspirin";
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, it);
    Bytes record = b.bytes;
    record.push_back(0x1A);  // as it lies in the master file
    LogEntry taken;
    taken.name = it.name;
    taken.dose_day = whole_day(test::moment_of("2026-03-01 09:00"));
    ASSERT_EQ(log_append({taken}), 1);
    std::string export_text;
    ASSERT_EQ(log_export_text(export_text), 1);
    const std::vector<std::string> before = test::list_dir(dir());

    for (const bool sender_sends : {true, false}) {
        sent_paths.clear();
        sent.clear();
        const SendFile send = sender_sends ? recorder() : SendFile([&](const std::string& p) {
            sent_paths.push_back(p);  // a cancelled or failed transfer
            return false;
        });

        ASSERT_EQ(write_share_note(), 1);
        send_share_note(send);
        std::string kept;
        EXPECT_EQ(send_log_export(test::moment_of("2026-03-01 12:00"), send, &kept), 1);
        EXPECT_EQ(send_item_record(record, send), 1);
        if (!sender_sends) {
            // The log's export is the person's only copy once the beam
            // failed: it stays, and they are told where.
            EXPECT_EQ(kept, path("DNV-Log 3-01-26.xls"));
            EXPECT_EQ(text_of(test::read_bytes(kept)), export_text);
            std::remove(kept.c_str());
        } else {
            EXPECT_EQ(kept, "") << "a delivered export is not kept";
        }

        ASSERT_EQ(sent_paths.size(), 3u);
        EXPECT_EQ(sent_paths[0], path(SHARE_NOTE_FILE));
        EXPECT_EQ(sent_paths[1], path("DNV-Log 3-01-26.xls"));
        EXPECT_EQ(sent_paths[2].substr(sent_paths[2].rfind('/')), "/record.txt") << "the name the receiver goes by";
        if (sender_sends) {
            EXPECT_EQ(text_of(sent[0]), utf8_to_cp1252(share_note_text()));
            EXPECT_EQ(text_of(sent[1]), export_text);
            EXPECT_EQ(test::hex(sent[2]), test::hex(record)) << "the stored record, byte for byte";
        }
        for (const std::string& p : sent_paths) EXPECT_FALSE(file_exists(p)) << p;
        const std::string folder = sent_paths[2].substr(0, sent_paths[2].rfind('/'));
        EXPECT_FALSE(file_exists(folder)) << "the record's own folder goes with it";
        EXPECT_EQ(test::list_dir(dir()), before);
    }
}

TEST_F(BeamPayloadTest, NothingToSendSendsNothing) {
    EXPECT_EQ(send_log_export(test::moment_of("2026-03-01 12:00"), recorder()), 0) << "no log";
    EXPECT_EQ(send_master_file(recorder()), 0) << "no master file";
    EXPECT_TRUE(sent_paths.empty());
    EXPECT_EQ(test::list_dir(dir()), std::vector<std::string>{});
}

// The master file goes as it lies and stays as it was.
TEST_F(BeamPayloadTest, TheMasterFileIsSentAndKept) {
    ItemRecord it;
    it.name = "Walk";
    ASSERT_EQ(master_append(it), 1);
    const Bytes master = test::read_bytes(path(MASTER_FILE));
    EXPECT_EQ(send_master_file(recorder()), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent_paths[0], path(MASTER_FILE));
    EXPECT_EQ(sent[0], master);
    EXPECT_EQ(test::read_bytes(path(MASTER_FILE)), master);
}

// Without a place for "record.txt" nothing is sent and the caller is told.
TEST_F(BeamPayloadTest, ARecordFileThatCannotBeMadeSendsNothing) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", (dir() + "/missing").c_str(), 1);
    const int result = send_item_record(Bytes{1, 2, 3}, recorder());
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sent_paths.empty());
}

}  // namespace
}  // namespace dnv
