// The log in tests: entries appended in turn, oldest first, as the program
// and the reminder append them (the log created when missing), and every
// entry read back in order.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "log/log_entry.h"
#include "platform/data_dir.h"
#include "store/record_file.h"
#include "store/record_writer.h"
#include "log/log_file.h"

namespace dnv::test {

inline void append_log_entries(const std::vector<LogEntry>& entries) {
    auto f = record_file_open_or_create(data_path(LOG_FILE));
    ASSERT_TRUE(f);
    for (const LogEntry& e : entries) {
        RecordBuilder b;
        b.bytes = record_bytes(LOG_FIELDS, e);
        ASSERT_GT(record_file_write(*f, -1, b), 0);
    }
    record_file_close(f);
}

// Every entry of the log, oldest first; none when there is no log.
inline std::vector<LogEntry> read_log_entries() {
    std::vector<LogEntry> out;
    for (int n = 1; n <= log_entry_count(); ++n) {
        LogEntry e;
        EXPECT_EQ(log_read_entry(n, e), 1) << "entry " << n;
        out.push_back(e);
    }
    return out;
}

}  // namespace dnv::test
