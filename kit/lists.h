// Inside the kit: drop-down lists, list boxes and list views behind one
// adapter that is chosen when the list is made.
#pragma once

#include <QModelIndex>

#include <memory>
#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/qt_internal.h"

class QAbstractItemView;

namespace dnv::kit {

class ListAdapter {
public:
    virtual ~ListAdapter() = default;
    virtual QWidget* widget() const = 0;
    // Inserts a row at `row` (-1 or past the end: at the end); its index.
    virtual int insert(int row, const std::vector<std::string>& cells, int value, int image) = 0;
    virtual void clear() = 0;
    virtual int count() const = 0;
    // Chooses a row (-1 or out of range: none), notifying nothing.
    virtual void select(int row) = 0;
    virtual int selection() const = 0;
    // "" and 0 for rows (and columns) that do not exist.
    virtual std::string text(int row, int column) const = 0;
    virtual int value(int row) const = 0;
    virtual void set_look(const ListLook& look) = 0;
    // The view whose rows a person taps (a drop-down list's own, shown in
    // its popup), and a row's index in it.
    virtual QAbstractItemView* rows_view() const = 0;
    virtual QModelIndex row_index(int row) const = 0;
};

// Makes the list of `def` (COMBO, LIST_BOX or LIST_VIEW) on the screen's
// client area; it sends its notifications to `s`.
std::unique_ptr<ListAdapter> make_list(Screen& s, const ControlDef& def);

}  // namespace dnv::kit
