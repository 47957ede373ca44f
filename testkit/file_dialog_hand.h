// The test's hands on the desktop's file dialog (kit/files.h), which is no
// screen of the kit and so takes no driver script: while a FileDialogHand
// lives, each file dialog that opens is answered, in order, as a person
// answers it: a tap on the "Files of type" box and the arrow keys to the
// type wanted, a tap in the file name box, Ctrl+A and the name typed, then
// Enter; or Escape to cancel.
//
// Only Qt's own file dialog can be answered (the one the offscreen and bare
// X platforms give); a test sees a failure when no dialog opened within
// the time limit or a part could not be reached.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dnv::kit {

struct FileDialogAnswer {
    std::string name;  // typed into the file name box: a name or a full path
    std::string type;  // the label of the type to choose ("CSV"); empty: the one offered
    bool cancel = false;
};

// What a dialog showed when it opened.
struct FileDialogSeen {
    std::string title;
    std::string folder;
    std::string name;                // the name offered in the file name box
    std::vector<std::string> types;  // the "Files of type" entries
    std::string type;                // the entry chosen at first
};

class FileDialogHand {
public:
    explicit FileDialogHand(std::vector<FileDialogAnswer> answers, int limit_ms = 10000);
    ~FileDialogHand();
    FileDialogHand(const FileDialogHand&) = delete;
    FileDialogHand& operator=(const FileDialogHand&) = delete;

    const std::vector<FileDialogSeen>& seen() const;
    // Every answer given and no file dialog open: for a script's wait_for
    // before its next step, since the screen beneath stays the kit's top
    // screen while the dialog is up.
    bool done() const;
    // Dialogs expected but not answered, and parts that could not be reached.
    std::vector<std::string> failures() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace dnv::kit
