/*
 * Exports the log to a file chosen in the save dialog. An empty log gets a message and 0.
 * Otherwise the request is named from the current time and offers two types, and save_as receives
 * a writer; its result is returned.
 */
#include "log/save_log_screen.h"

#include <string>

#include "kit/message_box.h"
#include "log/log_export.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "prompts/save_as_screen.h"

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
    SaveAsWords words;
    words.caption = SAVE_LOG_TITLE;
    words.saved = SAVE_LOG_DONE_TEXT;
    words.failed = SAVE_LOG_FAILED_TEXT;
    return save_as(request, words, [](const std::string& path, int type, std::string&) {
        // Type 1 is CSV, second in request.types; any other value writes spreadsheet text.
        return log_export_to(path, type == 1 ? ExportFormat::CSV : ExportFormat::SPREADSHEET);
    });
}

}  // namespace dnv
