// The screen reader's view of a screen, through QAccessible in-process.
#include "testkit/accessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <functional>

#include "kit/convert.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

// Maps the roles the tests name to short words; any other role comes out as "role " followed by
// its number, so an unlisted role still shows up and two unlisted roles stay distinct.
std::string role_text(QAccessible::Role r) {
    switch (r) {
    case QAccessible::Button: return "button";
    case QAccessible::ButtonMenu: return "menu button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::EditableText: return "text";
    case QAccessible::StaticText: return "label";
    case QAccessible::Graphic: return "graphic";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::List: return "list";
    case QAccessible::ListItem: return "list item";
    case QAccessible::Table: return "table";
    case QAccessible::Tree: return "tree";
    case QAccessible::TreeItem: return "tree item";
    case QAccessible::Row: return "row";
    case QAccessible::Cell: return "cell";
    case QAccessible::MenuItem: return "menu item";
    case QAccessible::MenuBar: return "menu bar";
    case QAccessible::PopupMenu: return "menu";
    case QAccessible::Client: return "client";
    case QAccessible::Grouping: return "grouping";
    case QAccessible::ScrollBar: return "scroll bar";
    case QAccessible::Slider: return "slider";
    case QAccessible::SpinBox: return "spin box";
    default: return "role " + std::to_string(static_cast<int>(r));
    }
}

// Visits `iface` and then its children, depth first in child order. It stops at a null or invalid
// interface and below depth 12, so at most 13 levels under the frame's children are seen. An
// invisible object is skipped together with its whole subtree, even where a child would itself be
// visible.
void walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& fn, int depth) {
    if (!iface || !iface->isValid() || depth > 12) return;
    if (iface->state().invisible) return;
    fn(iface);
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), fn, depth + 1);
}

// The role, the name, focus and check state, and the action names in the order the action
// interface lists them; an object with no action interface gets an empty action list.
AccessibleControl describe(QAccessibleInterface* iface) {
    AccessibleControl c;
    c.role = role_text(iface->role());
    c.name = utf8(iface->text(QAccessible::Name));
    const QAccessible::State st = iface->state();
    c.focused = st.focused;
    c.checkable = st.checkable;
    c.checked = st.checked;
    if (QAccessibleActionInterface* a = iface->actionInterface())
        for (const QString& name : a->actionNames()) c.actions.push_back(utf8(name));
    return c;
}

// The screen's objects, each with its interface.
void each_object(const Screen& s, const std::function<void(QAccessibleInterface*)>& fn) {
    // The frame itself is never visited, only its children and their descendants; with no
    // interface for the frame, no object is visited.
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(s.frame);
    if (!frame) return;
    for (int i = 0; i < frame->childCount(); ++i) walk(frame->child(i), fn, 0);
}

}  // namespace

// Client objects are dropped here in the callback, not in walk, so their children are still
// listed.
std::vector<AccessibleControl> accessible_controls(const Screen& s) {
    std::vector<AccessibleControl> out;
    each_object(s, [&](QAccessibleInterface* iface) {
        if (iface->role() != QAccessible::Client) out.push_back(describe(iface));
    });
    return out;
}

// Counts every non-client object named exactly `name`. Two or more matches give the same empty
// control as none, so an ambiguous name never resolves to one of them.
AccessibleControl accessible_control(const Screen& s, const std::string& name) {
    AccessibleControl found;
    int matches = 0;
    each_object(s, [&](QAccessibleInterface* iface) {
        if (iface->role() == QAccessible::Client || utf8(iface->text(QAccessible::Name)) != name) return;
        if (++matches == 1) found = describe(iface);
    });
    return matches == 1 ? found : AccessibleControl{};
}

// Unlike accessible_control, this takes the first match in walk order even when several objects
// share the name.
bool accessible_action(const Screen& s, const std::string& name, const std::string& action) {
    QAccessibleInterface* target = nullptr;
    each_object(s, [&](QAccessibleInterface* iface) {
        if (!target && iface->role() != QAccessible::Client && utf8(iface->text(QAccessible::Name)) == name)
            target = iface;
    });
    QAccessibleActionInterface* a = target ? target->actionInterface() : nullptr;
    // The action's name is checked against the offered ones first, so an action the object lacks
    // returns false and doAction is never called.
    if (!a || !a->actionNames().contains(qs(action))) return false;
    a->doAction(qs(action));
    return true;
}

}  // namespace dnv::kit
