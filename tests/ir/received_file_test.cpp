// What the receiver does with a beamed file: which names it accepts, the
// temporary file, the person's answer, the limit of the master file, and
// the merge, the added record and the log replacement, each of which
// changes nothing when what arrived is short or not what its name says.
#include "ir/received_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"
#include "store/record_file.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

// ---- Names ----

struct NameCase {
    const char* what;
    std::u16string text;
    ReceivedKind kind;  // NONE: refused
    long long size = 0;
};

TEST(ReceivedName, OnlyTheThreeNamesWithAPlainSize) {
    const NameCase cases[] = {
        {"master", u"DNVMst.pdb@812", ReceivedKind::MASTER, 812},
        {"record", u"record.txt@412", ReceivedKind::RECORD, 412},
        {"log", u"DNV-Log.pdb@78", ReceivedKind::LOG, 78},
        {"empty file", u"record.txt@0", ReceivedKind::RECORD, 0},
        {"leading zeros", u"DNVMst.pdb@000812", ReceivedKind::MASTER, 812},
        {"the largest size", u"DNVMst.pdb@16777216", ReceivedKind::MASTER, MAX_RECEIVED_SIZE},
        {"no @", u"DNVMst.pdb", ReceivedKind::NONE},
        {"no size", u"DNVMst.pdb@", ReceivedKind::NONE},
        {"no name", u"@812", ReceivedKind::NONE},
        {"sign", u"DNVMst.pdb@+812", ReceivedKind::NONE},
        {"negative", u"DNVMst.pdb@-1", ReceivedKind::NONE},
        {"space", u"DNVMst.pdb@ 812", ReceivedKind::NONE},
        {"trailing text", u"DNVMst.pdb@812x", ReceivedKind::NONE},
        {"hexadecimal", u"DNVMst.pdb@0x10", ReceivedKind::NONE},
        {"exponent", u"DNVMst.pdb@8e2", ReceivedKind::NONE},
        {"other digits", u"DNVMst.pdb@\u0668\u0661\u0662", ReceivedKind::NONE},
        {"one past the largest", u"DNVMst.pdb@16777217", ReceivedKind::NONE},
        {"huge", u"DNVMst.pdb@99999999999999999999999999", ReceivedKind::NONE},
        {"@ in the name", u"DNVMst.pdb@1@812", ReceivedKind::NONE},
        {"parent folder", u"../DNVMst.pdb@812", ReceivedKind::NONE},
        {"absolute path", u"/tmp/DNVMst.pdb@812", ReceivedKind::NONE},
        {"sub folder", u"x/record.txt@12", ReceivedKind::NONE},
        {"dots", u"..@12", ReceivedKind::NONE},
        {"backslash path", u"\\Windows\\record.txt@412", ReceivedKind::NONE},
        {"other case", u"dnvmst.pdb@812", ReceivedKind::NONE},
        {"unknown name", u"notes.txt@12", ReceivedKind::NONE},
        {"the temporary name", u"Temp_DNVMst.pdb@12", ReceivedKind::NONE},
        {"another data file", u"DNVPref.pdb@100", ReceivedKind::NONE},
        {"zero inside", std::u16string(u"DNVMst.pdb\0x@812", 16), ReceivedKind::NONE},
        {"a letter beyond ASCII", u"DNVMst.pdb\u00A0@812", ReceivedKind::NONE},
        {"a letter whose low byte is D", u"\u0144NVMst.pdb@812", ReceivedKind::NONE},
        {"empty", u"", ReceivedKind::NONE},
    };
    for (const NameCase& c : cases) {
        ReceivedName got;
        got.kind = ReceivedKind::LOG;  // must be reset on refusal
        const int ok = parse_received_name(c.text, got);
        EXPECT_EQ(ok, c.kind != ReceivedKind::NONE ? 1 : 0) << c.what;
        EXPECT_EQ(got.kind, c.kind) << c.what;
        if (c.kind != ReceivedKind::NONE) {
            EXPECT_EQ(got.name, received_kind_name(c.kind)) << c.what;
            EXPECT_EQ(got.expected_size, c.size) << c.what;
        }
    }
}

TEST(ReceivedName, TemporaryNamesComeFromTheKind) {
    EXPECT_EQ(received_temp_name(ReceivedKind::MASTER), "Temp_DNVMst.pdb");
    EXPECT_EQ(received_temp_name(ReceivedKind::RECORD), "Temp_record.txt");
    EXPECT_EQ(received_temp_name(ReceivedKind::LOG), "Temp_DNV-Log.pdb");
    EXPECT_EQ(received_temp_name(ReceivedKind::NONE), "");
}

// ---- Transfers ----

ItemRecord item_named(const std::string& name, int due_day) {
    ItemRecord it;
    it.name = name;
    it.next_due_day = due_day;
    it.next_due_time = 0.5;
    return it;
}

Bytes item_bytes(const ItemRecord& it) {
    RecordBuilder b;
    b.bytes = record_bytes(ITEM_FIELDS, it);
    return b.bytes;
}

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A record file holding these records back to back.
Bytes record_file_of(const std::vector<Bytes>& records) {
    std::vector<test::Block> blocks;
    for (const Bytes& r : records) blocks.push_back({text_of(r)});
    return test::container(blocks);
}

const int TOMORROW = 46083;  // the fixture's clock reads 2026-03-01 noon

class ReceiveTest : public test::DataDirTest {
protected:
    // Receives `bytes` under the name "<name>@<announced>" in bodies of
    // `chunk` bytes and runs the post-processing, answering the log's or
    // the items' question with `yes`. `announced` < 0 announces the true
    // size.
    ReceiveOutcome receive(const std::string& name, const Bytes& bytes, long long announced = -1, bool yes = true,
                           size_t chunk = 7) {
        const std::string full = name + "@" + std::to_string(announced < 0 ? bytes.size() : announced);
        ReceivedName parsed;
        EXPECT_EQ(parse_received_name(u16(full), parsed), 1) << full;
        ReceivedFile file;
        EXPECT_EQ(received_file_begin(file, parsed), 1);
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            const size_t n = std::min(chunk, bytes.size() - at);
            if (!received_file_write(file, bytes.data() + at, n)) break;  // the transfer stops
        }
        return received_file_process(
            file,
            [&] {
                ++questions;
                return yes;
            },
            [&](const ReceivedOffer& offer) {
                ++questions;
                offers.push_back(offer);
                return yes;
            },
            &added);
    }

    void add_local(const ItemRecord& it) { ASSERT_GT(master_append(it), 0); }

    std::vector<Bytes> master_records() {
        std::vector<Bytes> out;
        auto f = record_file_open(path(MASTER_FILE), OPEN_READ);
        if (!f) return out;
        for (int n = 1; n <= record_file_count(*f); ++n) out.push_back(record_file_read(*f, n));
        return out;
    }

    std::vector<std::string> master_names() {
        std::vector<std::string> out;
        master_scan([&](int, const ItemRecord& it) { out.push_back(it.name); });
        return out;
    }

    int access_record() {
        int n = -1;
        EXPECT_EQ(access_file_read(path(ACCESS_FILE), n), 1);
        return n;
    }

    bool temp_files_left() {
        for (const std::string& name : test::list_dir(dir()))
            if (name.rfind(RECEIVED_TEMP_PREFIX, 0) == 0) return true;
        return false;
    }

    Bytes file(const std::string& name) { return test::read_bytes(path(name)); }

    // A local master file of `count` items, written in one go.
    void local_items(int count) {
        std::vector<Bytes> records(static_cast<size_t>(count), item_bytes(item_named("Local", NO_DAY)));
        std::remove(path(MASTER_FILE).c_str());
        ASSERT_EQ(master_append_records(records), 1);
        ASSERT_EQ(master_count(), count);
    }

    int questions = 0;
    int added = -1;
    std::vector<ReceivedOffer> offers;
};

// The whole master file beamed twice adds every item twice, in order, each
// record's bytes unchanged (plus the mark each append leaves), and the
// next alarm is handed off to the earliest of them.
TEST_F(ReceiveTest, AMasterFileBeamedTwiceAddsEveryItemTwice) {
    add_local(item_named("Local", NO_DAY));
    const Bytes first = item_bytes(item_named("Aspirin", TOMORROW + 3));
    Bytes second = item_bytes(item_named("Walk", TOMORROW));
    second.push_back(0x1A);  // as the last record of the sender's file
    const Bytes beamed = record_file_of({first, second});

    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(receive(MASTER_FILE, beamed), ReceiveOutcome::MASTER_MERGED) << round;
        EXPECT_EQ(added, 2);
        EXPECT_FALSE(temp_files_left());
    }
    EXPECT_EQ(master_names(), (std::vector<std::string>{"Local", "Aspirin", "Walk", "Aspirin", "Walk"}));
    Bytes aspirin = first, walk = second;
    aspirin.push_back(0x1A);  // each append leaves its mark
    walk.push_back(0x1A);
    const std::vector<Bytes> records = master_records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(std::vector<Bytes>(records.begin() + 1, records.end()), (std::vector<Bytes>{aspirin, walk, aspirin, walk}));
    EXPECT_EQ(access_record(), 3) << "the first Walk, due tomorrow";
    EXPECT_EQ(receive_outcome_status(ReceiveOutcome::MASTER_MERGED), "Meds && ToDos Received");
}

// One item record is added as the last record, byte for byte, whether the
// local master file exists or not, and the next alarm is recomputed.
TEST_F(ReceiveTest, ASingleRecordIsAppendedUnchanged) {
    Bytes beamed = item_bytes(item_named("Inhaler", TOMORROW));
    beamed.push_back(0x1A);  // as it lay in the sender's master file
    Bytes stored = beamed;
    stored.push_back(0x1A);

    EXPECT_EQ(receive(RECORD_PAYLOAD_NAME, beamed), ReceiveOutcome::RECORD_ADDED) << "no local master yet";
    EXPECT_EQ(master_records(), (std::vector<Bytes>{stored}));
    EXPECT_EQ(access_record(), 1);

    add_local(item_named("Later", TOMORROW + 5));
    EXPECT_EQ(receive(RECORD_PAYLOAD_NAME, beamed), ReceiveOutcome::RECORD_ADDED);
    EXPECT_EQ(added, 1);
    const std::vector<Bytes> records = master_records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(test::hex(records[2]), test::hex(stored));
    EXPECT_EQ(access_record(), 1) << "the first Inhaler still comes first";
    EXPECT_FALSE(temp_files_left());
    EXPECT_EQ(receive_outcome_status(ReceiveOutcome::RECORD_ADDED), "Reccord Received");
}

// A received log replaces the local one only on "Yes"; the question is
// asked whether a local log exists or not.
TEST_F(ReceiveTest, TheLogIsReplacedOnYesAndKeptOnNo) {
    LogEntry e;
    e.name = "Beamed";
    e.status = LOG_TAKEN;
    const Bytes beamed = record_file_of({record_bytes(LOG_FIELDS, e), record_bytes(LOG_FIELDS, e)});
    e.name = "Mine";
    const Bytes mine = record_file_of({record_bytes(LOG_FIELDS, e)});

    struct Case {
        const char* what;
        bool local;
        bool yes;
        ReceiveOutcome outcome;
    } cases[] = {
        {"Yes over a log", true, true, ReceiveOutcome::LOG_REPLACED},
        {"No over a log", true, false, ReceiveOutcome::LOG_KEPT},
        {"Yes with no log", false, true, ReceiveOutcome::LOG_REPLACED},
        {"No with no log", false, false, ReceiveOutcome::LOG_KEPT},
    };
    for (const Case& c : cases) {
        std::remove(path(LOG_FILE).c_str());
        if (c.local) test::write_bytes(path(LOG_FILE), mine);
        questions = 0;
        EXPECT_EQ(receive(LOG_FILE, beamed, -1, c.yes), c.outcome) << c.what;
        EXPECT_EQ(questions, 1) << c.what;
        if (c.yes)
            EXPECT_EQ(test::hex(file(LOG_FILE)), test::hex(beamed)) << c.what;
        else if (c.local)
            EXPECT_EQ(test::hex(file(LOG_FILE)), test::hex(mine)) << c.what;
        else
            EXPECT_FALSE(file_exists(path(LOG_FILE))) << c.what << ": a missing log stays missing";
        EXPECT_FALSE(temp_files_left()) << c.what;
        EXPECT_EQ(receive_outcome_status(c.outcome), "") << "the progress screen closes";
    }
}

// Whatever arrives short, long, or not as its name says leaves the master
// file and the log as they were, asks nothing and leaves no temporary file.
TEST_F(ReceiveTest, AFaultyFileChangesNothing) {
    const Bytes item = item_bytes(item_named("Aspirin", TOMORROW));
    const Bytes cut_item(item.begin(), item.end() - 3);
    const Bytes master = record_file_of({item, item});
    LogEntry e;
    e.name = "Beamed";
    const Bytes entry = record_bytes(LOG_FIELDS, e);
    const Bytes log = record_file_of({entry});
    Bytes damaged_list = master;
    damaged_list[78] = 0xFF;  // record 1 said to start far beyond the file

    struct Case {
        const char* what;
        const char* name;
        Bytes bytes;
        long long announced;  // -1: the true size
        ReceiveOutcome outcome;
    } cases[] = {
        {"master cut short", MASTER_FILE, Bytes(master.begin(), master.end() - 10), (long long)master.size(),
         ReceiveOutcome::INCOMPLETE},
        {"master longer than announced", MASTER_FILE, master, (long long)master.size() - 1,
         ReceiveOutcome::INCOMPLETE},
        {"record cut short", RECORD_PAYLOAD_NAME, cut_item, (long long)item.size(), ReceiveOutcome::INCOMPLETE},
        {"log cut short", LOG_FILE, Bytes(log.begin(), log.end() - 1), (long long)log.size(),
         ReceiveOutcome::INCOMPLETE},
        {"master of text", MASTER_FILE, Bytes(100, 'x'), -1, ReceiveOutcome::NOT_RECORDS},
        {"master shorter than a header", MASTER_FILE, Bytes(40, '0'), -1, ReceiveOutcome::NOT_RECORDS},
        {"master with a damaged list", MASTER_FILE, damaged_list, -1, ReceiveOutcome::NOT_RECORDS},
        {"master with a part item", MASTER_FILE, record_file_of({item, cut_item}), -1, ReceiveOutcome::NOT_RECORDS},
        {"master with an empty record", MASTER_FILE, record_file_of({item, {}}), -1, ReceiveOutcome::NOT_RECORDS},
        {"master holding log entries", MASTER_FILE, log, -1, ReceiveOutcome::NOT_RECORDS},
        {"record cut inside", RECORD_PAYLOAD_NAME, cut_item, -1, ReceiveOutcome::NOT_RECORDS},
        {"empty record", RECORD_PAYLOAD_NAME, {}, -1, ReceiveOutcome::NOT_RECORDS},
        {"log of text", LOG_FILE, Bytes(90, 'y'), -1, ReceiveOutcome::NOT_RECORDS},
        {"log with a part entry", LOG_FILE,
         record_file_of({Bytes(entry.begin(), entry.end() - 5)}), -1,
         ReceiveOutcome::NOT_RECORDS},
    };
    add_local(item_named("Local", TOMORROW + 1));
    ASSERT_EQ(schedule_next_alarm().record, 1);
    e.name = "Mine";
    test::write_bytes(path(LOG_FILE), record_file_of({record_bytes(LOG_FIELDS, e)}));
    const Bytes master_before = file(MASTER_FILE);
    const Bytes log_before = file(LOG_FILE);
    const Bytes access_before = file(ACCESS_FILE);
    for (const Case& c : cases) {
        questions = 0;
        EXPECT_EQ(receive(c.name, c.bytes, c.announced), c.outcome) << c.what;
        EXPECT_TRUE(receive_outcome_failed(c.outcome));
        EXPECT_EQ(receive_outcome_status(c.outcome), "Failed");
        EXPECT_EQ(added, 0) << c.what;
        EXPECT_EQ(questions, 0) << c.what;
        EXPECT_EQ(file(MASTER_FILE), master_before) << c.what;
        EXPECT_EQ(file(LOG_FILE), log_before) << c.what;
        EXPECT_EQ(file(ACCESS_FILE), access_before) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
    }
}

// Bodies are stored as they arrive, in a file of the transfer's own that
// is not in the data folder; a cancel leaves nothing to merge.
TEST_F(ReceiveTest, ACancelledTransferLeavesNothing) {
    const Bytes master = record_file_of({item_bytes(item_named("Aspirin", TOMORROW))});
    ReceivedName name;
    ASSERT_EQ(parse_received_name(u16("DNVMst.pdb@" + std::to_string(master.size())), name), 1);
    ReceivedFile file;
    ASSERT_EQ(received_file_begin(file, name), 1);
    EXPECT_EQ(received_file_begin(file, name), 0) << "one transfer at a time";
    ASSERT_EQ(received_file_write(file, master.data(), 50), 1);
    std::fflush(file.out);
    EXPECT_FALSE(temp_files_left()) << "not in the folder while it comes";

    received_file_discard(file);
    EXPECT_FALSE(temp_files_left());
    EXPECT_EQ(received_file_process(file, nullptr, nullptr), ReceiveOutcome::NOTHING) << "the button after a cancel";
    EXPECT_FALSE(file_exists(path(MASTER_FILE)));
    EXPECT_EQ(receive_outcome_status(ReceiveOutcome::NOTHING), "");
}

// A refused name makes no file; a temporary file left from before is
// replaced, never written through (a link put in its place stays a link to
// an untouched file).
TEST_F(ReceiveTest, TheTemporaryFileIsOnlyEverOurOwn) {
    ReceivedFile refused;
    EXPECT_EQ(received_file_begin(refused, ReceivedName{}), 0);
    EXPECT_EQ(test::list_dir(dir()), std::vector<std::string>{});

    const Bytes victim_bytes{'k', 'e', 'e', 'p'};
    test::write_bytes(path("victim"), victim_bytes);
    ASSERT_EQ(::symlink(path("victim").c_str(), path("Temp_record.txt").c_str()), 0);
    const Bytes item = item_bytes(item_named("Aspirin", TOMORROW));
    EXPECT_EQ(receive(RECORD_PAYLOAD_NAME, item), ReceiveOutcome::RECORD_ADDED);
    EXPECT_EQ(file("victim"), victim_bytes);
    EXPECT_FALSE(temp_files_left());
}

// Received items are added only on the person's "Yes": the question is
// asked once, with what they are, and a "No" (or no one to ask) adds
// nothing and hands nothing off.
TEST_F(ReceiveTest, ItemsAreAddedOnlyOnYes) {
    ItemRecord walk = item_named("Walk 20 min", TOMORROW);
    walk.is_medication = 0;
    const Bytes aspirin = item_bytes(item_named("Aspirin 81mg", TOMORROW));
    const Bytes master = record_file_of({aspirin, item_bytes(walk), item_bytes(item_named("Zinc", TOMORROW))});
    struct Case {
        const char* what;
        const char* name;
        const Bytes* bytes;
        bool ask;  // false: no one to ask
        bool yes;
        ReceiveOutcome outcome;
        int medications, todos;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"master, yes", MASTER_FILE, &master, true, true, ReceiveOutcome::MASTER_MERGED, 2, 1,
         {"Aspirin 81mg", "Walk 20 min", "Zinc"}},
        {"master, no", MASTER_FILE, &master, true, false, ReceiveOutcome::ITEMS_DECLINED, 2, 1,
         {"Aspirin 81mg", "Walk 20 min", "Zinc"}},
        {"record, yes", RECORD_PAYLOAD_NAME, &aspirin, true, true, ReceiveOutcome::RECORD_ADDED, 1, 0, {"Aspirin 81mg"}},
        {"record, no", RECORD_PAYLOAD_NAME, &aspirin, true, false, ReceiveOutcome::ITEMS_DECLINED, 1, 0,
         {"Aspirin 81mg"}},
        {"master, no one to ask", MASTER_FILE, &master, false, true, ReceiveOutcome::ITEMS_DECLINED, 0, 0, {}},
    };
    add_local(item_named("Local", TOMORROW + 5));
    ASSERT_EQ(schedule_next_alarm().record, 1);
    for (const Case& c : cases) {
        const Bytes before = file(MASTER_FILE);
        const Bytes access_before = file(ACCESS_FILE);
        offers.clear();
        ReceiveOutcome got = ReceiveOutcome::NOTHING;
        if (c.ask) {
            got = receive(c.name, *c.bytes, -1, c.yes);
        } else {
            ReceivedName name;
            ASSERT_EQ(parse_received_name(u16(std::string(c.name) + "@" + std::to_string(c.bytes->size())), name), 1);
            ReceivedFile f;
            ASSERT_EQ(received_file_begin(f, name), 1);
            ASSERT_EQ(received_file_write(f, c.bytes->data(), c.bytes->size()), 1);
            got = received_file_process(f, {}, {}, &added);
        }
        EXPECT_EQ(got, c.outcome) << c.what;
        EXPECT_FALSE(receive_outcome_failed(got)) << c.what;
        EXPECT_FALSE(temp_files_left()) << c.what;
        if (c.ask) {
            ASSERT_EQ(offers.size(), 1u) << c.what;
            EXPECT_EQ(offers[0].medications, c.medications) << c.what;
            EXPECT_EQ(offers[0].todos, c.todos) << c.what;
            EXPECT_EQ(offers[0].names, c.names) << c.what;
        }
        if (c.yes && c.ask) {
            EXPECT_EQ(added, static_cast<int>(c.names.size())) << c.what;
            EXPECT_EQ(master_count(), 1 + static_cast<int>(c.names.size())) << c.what;
        } else {
            EXPECT_EQ(added, 0) << c.what;
            EXPECT_EQ(receive_outcome_status(got), "") << c.what << ": the progress screen closes";
            EXPECT_EQ(file(MASTER_FILE), before) << c.what;
            EXPECT_EQ(file(ACCESS_FILE), access_before) << c.what;
        }
        // Back to the one local item for the next case.
        while (master_count() > 1) ASSERT_EQ(master_delete(master_count()), 1);
    }
}

// The master file never passes RECEIVED_ITEMS_LIMIT items through the
// receiver: a transfer that would take it past adds nothing, and the
// person is not asked about it.
TEST_F(ReceiveTest, TheMasterFileStaysWithinTheLimit) {
    const Bytes one = item_bytes(item_named("Aspirin", TOMORROW));
    const Bytes two = record_file_of({one, one});
    struct Case {
        const char* what;
        int local;
        const char* name;
        const Bytes* bytes;
        ReceiveOutcome outcome;
    };
    const Case cases[] = {
        {"two onto 9998: up to the limit", RECEIVED_ITEMS_LIMIT - 2, MASTER_FILE, &two, ReceiveOutcome::MASTER_MERGED},
        {"two onto 9999: one past", RECEIVED_ITEMS_LIMIT - 1, MASTER_FILE, &two, ReceiveOutcome::TOO_MANY},
        {"one onto 9999", RECEIVED_ITEMS_LIMIT - 1, RECORD_PAYLOAD_NAME, &one, ReceiveOutcome::RECORD_ADDED},
        {"one onto 10000", RECEIVED_ITEMS_LIMIT, RECORD_PAYLOAD_NAME, &one, ReceiveOutcome::TOO_MANY},
    };
    for (const Case& c : cases) {
        local_items(c.local);
        const Bytes before = file(MASTER_FILE);
        questions = 0;
        const ReceiveOutcome got = receive(c.name, *c.bytes);
        EXPECT_EQ(got, c.outcome) << c.what;
        if (got == ReceiveOutcome::TOO_MANY) {
            EXPECT_EQ(questions, 0) << c.what;
            EXPECT_TRUE(receive_outcome_failed(got));
            EXPECT_EQ(receive_outcome_status(got), "Over 10000 items: none added");
            EXPECT_EQ(file(MASTER_FILE), before) << c.what;
        } else {
            EXPECT_EQ(master_count(), RECEIVED_ITEMS_LIMIT) << c.what;
        }
        EXPECT_FALSE(temp_files_left()) << c.what;
    }

    // Items added elsewhere while the person was asked count too: the limit
    // is looked at again when they are merged.
    local_items(RECEIVED_ITEMS_LIMIT - 2);
    ReceivedName name;
    ASSERT_EQ(parse_received_name(u16("DNVMst.pdb@" + std::to_string(two.size())), name), 1);
    ReceivedFile f;
    ASSERT_EQ(received_file_begin(f, name), 1);
    ASSERT_EQ(received_file_write(f, two.data(), two.size()), 1);
    ASSERT_EQ(received_file_check(f), ReceiveOutcome::CHECKED);
    add_local(item_named("Added meanwhile", NO_DAY));
    const Bytes before = file(MASTER_FILE);
    EXPECT_EQ(received_file_apply(f, &added), ReceiveOutcome::TOO_MANY);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(file(MASTER_FILE), before);
}

// A temporary file that a killed receiver left in the data folder is
// cleared when the next transfer begins, and transfers running at the same
// time keep what each received apart.
TEST_F(ReceiveTest, AStaleTemporaryFileIsClearedAndTransfersKeepApart) {
    test::write_bytes(path("Temp_DNVMst.pdb"), Bytes(16 * 1024, 'x'));
    test::write_bytes(path("Temp_DNV-Log.pdb"), Bytes(100, 'y'));
    const Bytes first = record_file_of({item_bytes(item_named("First", TOMORROW))});
    const Bytes second = record_file_of({item_bytes(item_named("Second", TOMORROW)),
                                         item_bytes(item_named("Third", TOMORROW))});
    ReceivedName a, b;
    ASSERT_EQ(parse_received_name(u16("DNVMst.pdb@" + std::to_string(first.size())), a), 1);
    ASSERT_EQ(parse_received_name(u16("DNVMst.pdb@" + std::to_string(second.size())), b), 1);
    ReceivedFile fa, fb;
    ASSERT_EQ(received_file_begin(fa, a), 1);
    EXPECT_FALSE(temp_files_left()) << "cleared when the transfer began";
    ASSERT_EQ(received_file_begin(fb, b), 1);
    // Interleaved, a few bytes at a time.
    for (size_t at = 0; at < std::max(first.size(), second.size()); at += 5) {
        if (at < first.size()) {
            ASSERT_EQ(received_file_write(fa, first.data() + at, std::min<size_t>(5, first.size() - at)), 1);
        }
        if (at < second.size()) {
            ASSERT_EQ(received_file_write(fb, second.data() + at, std::min<size_t>(5, second.size() - at)), 1);
        }
    }
    EXPECT_FALSE(temp_files_left());
    ASSERT_EQ(received_file_check(fb), ReceiveOutcome::CHECKED);
    ASSERT_EQ(received_file_check(fa), ReceiveOutcome::CHECKED);
    EXPECT_EQ(fa.offer.names, std::vector<std::string>{"First"});
    EXPECT_EQ(fb.offer.names, (std::vector<std::string>{"Second", "Third"}));
    EXPECT_EQ(received_file_apply(fa), ReceiveOutcome::MASTER_MERGED);
    EXPECT_EQ(received_file_decline(fb), ReceiveOutcome::ITEMS_DECLINED);
    EXPECT_EQ(master_names(), std::vector<std::string>{"First"});
    EXPECT_FALSE(temp_files_left());
}

}  // namespace
}  // namespace dnv
