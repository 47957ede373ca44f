// Files the person chooses on the desktop: the desktop's own save dialog,
// and the desktop's viewer for a file the program wrote.
//
// The dialog is the desktop's native one where the desktop offers one (a
// portal or the desktop's theme), and Qt's own file dialog otherwise; both
// work by keyboard and name their parts to a screen reader. It opens over
// the device window, modal, and the screens beneath take no input until it
// closes.
//
// No Qt type here.
#pragma once

#include <string>
#include <vector>

namespace dnv::kit {

// A kind of file the dialog offers: "CSV" with the suffix "csv".
struct FileType {
    std::string label;
    std::string suffix;  // without the dot
};

struct SaveRequest {
    std::string title;            // the dialog's title: "Save Log As"
    std::string name;             // the file name offered
    std::vector<FileType> types;  // at least one
    int type = 0;                 // the type offered first
};

// What the person chose: the full path (empty when they cancelled) and the
// index of its type. A name typed without a suffix gets the chosen type's;
// a name typed with the suffix of another offered type is of that type.
struct SaveAnswer {
    std::string path;
    int type = 0;
};

// Asks where to save. The dialog opens in the folder of the last file
// saved this run, or else the person's documents folder (their home
// folder when there is none). Replacing a file asks first.
SaveAnswer ask_save_path(const SaveRequest& request);

// Opens the file with the desktop's viewer for its type. False when the
// desktop has no way to open it (then nothing happened).
bool open_in_viewer(const std::string& path);

}  // namespace dnv::kit
