/*
 * Asks for a path with the desktop's save dialog, runs the caller's writer under the wait cursor,
 * and reports the outcome in message boxes built from the caller's words.
 */
#include "prompts/save_as_screen.h"

#include "kit/cursor.h"
#include "kit/message_box.h"

namespace dnv {

int save_as(const kit::SaveRequest& request, const SaveAsWords& words, const SaveAsWriter& write) {
    const kit::SaveAnswer answer = kit::ask_save_path(request);
    if (answer.path.empty()) return 0;
    const kit::Cursor before = kit::show_wait_cursor();
    std::string why;
    const int written = write(answer.path, answer.type, why);
    // The cursor is restored before any box opens, so no box shows over a wait cursor.
    kit::restore_cursor(before);
    const std::string path = kit::shown_as_is(answer.path);
    if (!written) {
        kit::message_box(why.empty() ? words.failed + path : kit::shown_as_is(why), words.caption, kit::MB_OK,
                         kit::ICON_ERROR);
        return 0;
    }
    if (!words.no_viewer) {
        kit::message_box(words.saved + path, words.caption, kit::MB_OK, kit::ICON_INFORMATION);
        return 1;
    }
    const int open = kit::message_box(words.saved + path + SAVE_AS_OPEN_QUESTION, words.caption, kit::MB_OK_CANCEL,
                                      kit::ICON_QUESTION);
    // Cancel, or a viewer that fails to open, still returns 1, because the file is already
    // written.
    if (open == kit::ID_OK && !kit::open_in_viewer(answer.path))
        kit::message_box(words.no_viewer, words.caption, kit::MB_OK, kit::ICON_WARNING);
    return 1;
}

}  // namespace dnv
