// "DNVAlarm.pdb": the record layout of a pending alarm, saving and loading
// the list, and what a damaged file reads as.
#include <gtest/gtest.h>

#include <vector>

#include "remind/alarm_file.h"
#include "support/store_fixtures.h"
#include "support/test_support.h"
#include "store/typed_records.h"

namespace dnv {
namespace {

// Each test gets its own data directory; path() and dir() point into it.
class AlarmFileTest : public test::DataDirTest {};

// Only name and rings vary between samples: due_time 0.5 is noon, due_moment is noon plus 15
// minutes (15 / 1440 of a day), and first_rang is one minute after that.
PendingAlarm sample(const std::string& name, int rings) {
    PendingAlarm a;
    a.item_index = 12;
    a.name = name;
    a.due_day = 46082;
    a.due_time = 0.5;
    a.due_moment = 46082.5 + 15.0 / 1440;
    a.first_rang = 46082.5 + 16.0 / 1440;
    a.rings = rings;
    return a;
}

// The bytes come out in the order of PENDING_ALARM_FIELDS, with no padding between fields.
TEST_F(AlarmFileTest, ARecordIsItsFieldsInOrder) {
    PendingAlarm a;
    a.item_index = 12;
    a.name = "Zinc";
    a.due_day = 46082;
    a.due_time = 0.5;
    a.due_moment = -1.0;
    a.first_rang = 0.0;
    a.rings = 3;
    EXPECT_EQ(test::hex(record_bytes(PENDING_ALARM_FIELDS, a)),
              "00 00 00 0C "              // item_index
              "5A 69 6E 63 00 "           // name
              "00 00 B4 02 "              // due_day
              "3F E0 00 00 00 00 00 00 "  // due_time
              "BF F0 00 00 00 00 00 00 "  // due_moment
              "00 00 00 00 00 00 00 00 "  // first_rang
              "00 00 00 03");             // rings
    PendingAlarm back;
    // Reading those bytes back must give an equal record, every field included.
    record_read(PENDING_ALARM_FIELDS, record_bytes(PENDING_ALARM_FIELDS, a), back);
    EXPECT_EQ(back, a);
}

TEST_F(AlarmFileTest, SavedAlarmsLoadBackInOrderAndAnEmptyListRemovesTheFile) {
    std::vector<PendingAlarm> loaded;
    // A missing file is not an error: the load answers 1 with an empty list.
    EXPECT_EQ(alarm_file_load(loaded), 1) << "no file: no alarms";
    EXPECT_TRUE(loaded.empty());

    // The third name, 60 characters long, comes back cut to 49.
    const std::vector<PendingAlarm> alarms = {sample("Zinc", 1), sample("Aspirin", 2), sample(std::string(60, 'x'), 3)};
    ASSERT_EQ(alarm_file_save(alarms), 1);
    ASSERT_EQ(alarm_file_load(loaded), 1);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0], alarms[0]);
    EXPECT_EQ(loaded[1], alarms[1]);
    EXPECT_EQ(loaded[2].name, std::string(49, 'x')) << "cut to the item name's limit";
    // Only the alarm file and the lock file are left; saving leaves no other file behind.
    EXPECT_EQ(test::list_dir(dir()), (std::vector<std::string>{"DNVAlarm.pdb", "DNVStore.lock"}))
        << "no scratch file left behind";

    // A shorter list saved over a longer one replaces it; nothing from the earlier three is kept.
    ASSERT_EQ(alarm_file_save({sample("Zinc", 2)}), 1);
    ASSERT_EQ(alarm_file_load(loaded), 1);
    EXPECT_EQ(loaded, std::vector<PendingAlarm>{sample("Zinc", 2)});

    // Saving an empty list deletes the file, and saving an empty list again, with no file there,
    // still answers 1.
    ASSERT_EQ(alarm_file_save({}), 1);
    EXPECT_FALSE(file_exists(path(ALARM_FILE)));
    EXPECT_EQ(alarm_file_save({}), 1) << "already gone";
}

TEST_F(AlarmFileTest, ADamagedFileReadsAsNoAlarms) {
    const std::vector<PendingAlarm> none;
    // Two damaged inputs: three stray bytes, and a container of three records cut to 80 bytes.
    for (const Bytes& bytes : {test::from_hex("30 30 30"), test::container({{"ab"}, {"cd"}, {"ef"}})}) {
        Bytes broken = bytes;
        if (broken.size() > 80) broken.resize(80);  // the list runs past the end
        test::write_bytes(path(ALARM_FILE), broken);
        // The list starts filled, so the check also shows that a failed load clears it rather than
        // leaving old entries.
        std::vector<PendingAlarm> loaded{sample("left over", 1)};
        EXPECT_EQ(alarm_file_load(loaded), 0) << test::hex(broken);
        EXPECT_EQ(loaded, none);
    }
}

}  // namespace
}  // namespace dnv
