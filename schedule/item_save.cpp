/*
 * Saves the edited item and chooses the next alarm under one hold of the store lock, so no other
 * hand-off falls between them.
 */
#include "schedule/item_save.h"

#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "schedule/item.h"
#include "schedule/next_alarm.h"

namespace dnv {

int item_save(AlarmChoice* hand_off) {
    StoreLockGuard guard(data_path(MASTER_FILE));
    const int written = item_write(current_item, current_record);
    if (written > 0) current_record = written;
    const AlarmChoice choice = schedule_next_alarm();
    if (hand_off) *hand_off = choice;
    return written;
}

}  // namespace dnv
