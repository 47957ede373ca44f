// Saving a file the person names in the desktop's save dialog
// (kit/files.h), and telling them how it went: what "Save Log As...",
// "Report..." and "Export to Calendar..." share.
//
//   cancelled dialog   nothing is written, nothing said
//   written            `saved` and the path; where a viewer is offered,
//                      then "Open it now?" (OK opens it in the desktop's
//                      viewer, or `no_viewer` is said when none opens it)
//   not written        the writer's reason, or `failed` and the path; the
//                      writer leaves no file of that name half-written
#pragma once

#include <functional>
#include <string>

#include "kit/files.h"

namespace dnv {

constexpr const char* SAVE_AS_OPEN_QUESTION = "\n\nOpen it now?";

struct SaveAsWords {
    const char* caption = "";    // of every box: "Save Log As"
    const char* saved = "";      // before the path: "Log saved as\n"
    const char* failed = "";     // before the path: "The log could not be saved as\n"
    const char* no_viewer = nullptr;  // set: the file is offered to the viewer
};

// Writes the file at `path` of the offered type `type` (an index into the
// request's types): 1, or 0 with `why` a reason for the person or empty.
using SaveAsWriter = std::function<int(const std::string& path, int type, std::string& why)>;

// Asks, writes with the wait cursor shown, and tells. 1 when written.
int save_as(const kit::SaveRequest& request, const SaveAsWords& words, const SaveAsWriter& write);

}  // namespace dnv
