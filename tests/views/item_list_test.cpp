// The medication and to-do lists: which items, in which order, numbered and
// dotted how.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "schedule/item.h"
#include "support/test_support.h"
#include "views/item_list.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

// Each test starts from the data folder the base fixture gives; add() writes items to the master
// file and texts() reads back, as strings, the rows one kind's list would show.
class ItemListTest : public test::DataDirTest {
protected:
    // master_append gives the new record's number, counted from 1 in append order, so the tests'
    // "#n" follows the order of add() calls; the ASSERT ends only this helper, not the calling
    // test.
    static void add(const std::string& name, int is_medication, int next_due_day = NO_DAY) {
        ItemRecord it;
        it.name = name;
        it.is_medication = is_medication;
        it.next_due_day = next_due_day;
        ASSERT_GT(master_append(it), 0);
    }
    // A row reads as "*" when dotted, then its number from 1, then its record: "*4. b #1" is the
    // fourth row, dotted, from the first record added.
    static std::vector<std::string> texts(int kind) {
        std::vector<DayEntry> rows;
        EXPECT_EQ(fill_item_rows(kind, rows), 1);
        std::vector<std::string> out;
        for (size_t k = 0; k < rows.size(); ++k)
            out.push_back((rows[k].dot ? "*" : "") + item_row_text(static_cast<int>(k) + 1, rows[k]) + " #" +
                          std::to_string(rows[k].record));
        return out;
    }
};

// Byte order puts capitals (65 to 90) before small letters (97 to 122), so "B" comes before "a";
// only the two items given a next due day carry the dot.
TEST_F(ItemListTest, SortsByteWiseAndKeepsTheKindsApart) {
    add("b", 1, 100);
    add("Walk", 0, 100);
    add("B", 1);
    add("a", 1);
    add("Zinc", 0);
    add("aspirin", 0);
    add("Ab", 1);
    add("\xe9t\xe9", 1);  // "été" in Windows-1252: bytes above 127 sort last
    EXPECT_EQ(texts(KIND_MEDICATION),
              (std::vector<std::string>{"1. Ab #7", "2. B #3", "3. a #4", "*4. b #1", "5. \xe9t\xe9 #8"}));
    EXPECT_EQ(texts(KIND_TODO), (std::vector<std::string>{"*1. Walk #2", "2. Zinc #5", "3. aspirin #6"}));
}

TEST_F(ItemListTest, APrefixSortsFirstAndEqualNamesKeepRecordOrder) {
    add("Aspirin 81mg", 1);
    add("Aspirin", 1);
    add("Aspirin", 1);
    EXPECT_EQ(texts(KIND_MEDICATION), (std::vector<std::string>{"1. Aspirin #2", "2. Aspirin #3", "3. Aspirin 81mg #1"}));
}

TEST_F(ItemListTest, AMissingMasterFileIsAnEmptyListAndIsCreatedOnDemand) {
    std::vector<DayEntry> rows{{0, "stale", 1, 0}};
    EXPECT_EQ(fill_item_rows(KIND_MEDICATION, rows), 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(file_exists(data_path(MASTER_FILE)));
    EXPECT_EQ(master_ensure(), 1);
    EXPECT_EQ(master_count(), 0);
    EXPECT_EQ(master_ensure(), 1) << "an existing file is left as it is";
}

// The folder makes reading fail, so the result is 0, unlike the 1 that a missing file gives.
TEST_F(ItemListTest, AnUnreadableMasterFileLeavesTheRowsAlone) {
    ASSERT_TRUE(std::filesystem::create_directory(data_path(MASTER_FILE)));  // a folder in its place
    std::vector<DayEntry> rows{{0, "kept", 1, 0}};
    EXPECT_EQ(fill_item_rows(KIND_MEDICATION, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "kept");
}

}  // namespace
}  // namespace dnv
