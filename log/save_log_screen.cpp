#include "log/save_log_screen.h"

#include <string>

#include "kit/cursor.h"
#include "kit/files.h"
#include "kit/message_box.h"
#include "log/log_export.h"
#include "log/log_file.h"
#include "platform/clock.h"

namespace dnv {
int save_log_as() {
    if (log_entry_count() < 1) {
        kit::message_box("No entries found", "Dosanova", kit::MB_OK);
        return 0;
    }
    kit::SaveRequest request;
    request.title = SAVE_LOG_TITLE;
    request.name = log_export_name(now_variant());
    request.types = {{SAVE_LOG_SPREADSHEET_TYPE, "xls"}, {SAVE_LOG_CSV_TYPE, "csv"}};
    const kit::SaveAnswer answer = kit::ask_save_path(request);
    if (answer.path.empty()) return 0;
    const ExportFormat format = answer.type == 1 ? ExportFormat::CSV : ExportFormat::SPREADSHEET;
    const kit::Cursor before = kit::show_wait_cursor();
    const int written = log_export_to(answer.path, format);
    kit::restore_cursor(before);
    if (!written) {
        kit::message_box(SAVE_LOG_FAILED_TEXT + kit::shown_as_is(answer.path), SAVE_LOG_TITLE, kit::MB_OK, kit::ICON_ERROR);
        return 0;
    }
    kit::message_box(SAVE_LOG_DONE_TEXT + kit::shown_as_is(answer.path), SAVE_LOG_TITLE, kit::MB_OK, kit::ICON_INFORMATION);
    return 1;
}

}  // namespace dnv
