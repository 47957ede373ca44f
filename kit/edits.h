// Inside the kit: edit boxes, one line or several, behind one adapter that
// is chosen when the box is made.
#pragma once

#include <memory>
#include <string>

#include "kit/controls.h"
#include "kit/qt_internal.h"

namespace dnv::kit {

class EditAdapter {
public:
    virtual ~EditAdapter() = default;
    virtual QWidget* widget() const = 0;
    // Several lines go in and out with "\r\n".
    virtual std::string text() const = 0;
    virtual void set_text(const std::string& text) = 0;
    // Most characters that can be typed (0: no limit).
    virtual void set_limit(int characters) = 0;
    // [start, end) in characters as shown; end -1 is the end of the text.
    virtual void select(int start, int end) = 0;
    virtual TextSelection selection() const = 0;
    virtual void replace_selection(const std::string& text) = 0;
    // Lines the text takes, laid out as the box shows it at its width now.
    virtual int line_count() const = 0;
};

// Makes the edit box of `def` (MULTILINE: several lines) on the screen's
// client area; it sends EDIT_CHANGED, GOT_FOCUS and LOST_FOCUS to `s`.
std::unique_ptr<EditAdapter> make_edit(Screen& s, const ControlDef& def);

}  // namespace dnv::kit
