// Drop-down lists, list boxes and list views on Qt's item widgets, and what
// they notify (once Qt has finished with the tap or key: a row that opens a
// screen must not keep the list's mouse or key handler running under it).
#include "kit/lists.h"

#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include "kit/convert.h"
#include "kit/delivery.h"
#include "kit/notify.h"
#include "kit/fonts.h"

namespace dnv::kit {
namespace {

// The row where an insertion at `row` lands among `count` rows.
int insertion_row(int row, int count) { return (row < 0 || row > count) ? count : row; }

bool valid_row(int row, int count) { return row >= 0 && row < count; }

// A list that the keys brought the focus to: its current row is announced
// to a screen reader after the list itself (which Qt announces once the
// list's focus-in handler has returned; the row only when an arrow moves),
// so the person hears where in the list they are.
void announce_current_row(QAbstractItemView* view) {
    if (!QAccessible::isActive()) return;
    QPointer<QAbstractItemView> v(view);
    QTimer::singleShot(0, view, [v] {
        if (!v || !v->hasFocus() || !v->currentIndex().isValid()) return;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(v.data());
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        QAccessibleInterface* row = table ? table->cellAt(v->currentIndex().row(), 0) : nullptr;
        if (!row) return;
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
}

class ListBoxWidget : public QListWidget {
public:
    ListBoxWidget(QWidget* parent, Screen* s, int id, bool popup)
        : QListWidget(parent), s_(s), id_(id), popup_(popup) {}

    // Brings the chosen row into view: now when the list is shown, else
    // once it is (laying out the rows of a hidden list is work for nothing
    // until then).
    void scroll_to_chosen() {
        scroll_when_shown_ = !isVisible();
        if (!scroll_when_shown_) scrollToItem(currentItem());
    }

protected:
    // The arrows choose a row (with ENTER_PICKS they only browse, and Enter
    // or Space picks the row).
    void keyPressEvent(QKeyEvent* e) override {
        if (popup_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
            e->accept();
            if (currentRow() >= 0) {
                if (!currentItem()->isSelected()) setCurrentRow(currentRow());
                deliver_after_input(*s_, id_, SELECTION_CHANGED);
            }
            return;
        }
        const int before = currentRow();
        QListWidget::keyPressEvent(e);
        if (!popup_ && currentRow() != before && currentRow() >= 0) deliver_after_input(*s_, id_, SELECTION_CHANGED);
    }
    void focusInEvent(QFocusEvent* e) override {
        QListWidget::focusInEvent(e);
        if (e->reason() != Qt::MouseFocusReason) announce_current_row(this);
    }
    void showEvent(QShowEvent* e) override {
        QListWidget::showEvent(e);
        if (scroll_when_shown_ && currentItem()) scrollToItem(currentItem());
        scroll_when_shown_ = false;
    }

private:
    Screen* s_;
    int id_;
    bool popup_;
    bool scroll_when_shown_ = false;
};

class ListViewWidget : public QTreeWidget {
public:
    ListViewWidget(QWidget* parent, Screen* s, int id) : QTreeWidget(parent), s_(s), id_(id) {}

protected:
    // Reached by the keys: a screen reader hears the current row, if any
    // (the arrows make one).
    void focusInEvent(QFocusEvent* e) override {
        QTreeWidget::focusInEvent(e);
        if (e->reason() != Qt::MouseFocusReason) announce_current_row(this);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            // Tab brought the focus to the first row without choosing it:
            // Enter chooses the row it shows as current.
            if (currentItem() && !currentItem()->isSelected()) setCurrentItem(currentItem());
            deliver_after_input(*s_, id_, ENTER_PRESSED);
            return;
        }
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(e);
        if (currentItem() != before && currentItem()) deliver_after_input(*s_, id_, SELECTION_CHANGED);
    }

private:
    Screen* s_;
    int id_;
};

class ComboList : public ListAdapter {
public:
    explicit ComboList(QComboBox* c) : c_(c) {}
    QWidget* widget() const override { return c_; }
    int insert(int row, const std::vector<std::string>& cells, int value, int) override {
        const int at = insertion_row(row, c_->count());
        c_->insertItem(at, cells.empty() ? QString() : qs(cells.front()), value);
        return at;
    }
    void clear() override { c_->clear(); }
    int count() const override { return c_->count(); }
    void select(int row) override { c_->setCurrentIndex(valid_row(row, c_->count()) ? row : -1); }
    int selection() const override { return c_->currentIndex(); }
    std::string text(int row, int) const override {  // one column: any reads the row
        return valid_row(row, c_->count()) ? utf8(c_->itemText(row)) : std::string();
    }
    int value(int row) const override { return valid_row(row, c_->count()) ? c_->itemData(row).toInt() : 0; }
    void set_look(const ListLook& look) override { c_->setFont(qt_font(look.font)); }
    QAbstractItemView* rows_view() const override { return c_->view(); }
    QModelIndex row_index(int row) const override { return c_->model()->index(row, c_->modelColumn()); }

private:
    QComboBox* c_;
};

class BoxList : public ListAdapter {
public:
    explicit BoxList(ListBoxWidget* l) : l_(l) {}
    QWidget* widget() const override { return l_; }
    int insert(int row, const std::vector<std::string>& cells, int value, int) override {
        const int at = insertion_row(row, l_->count());
        auto* item = new QListWidgetItem(cells.empty() ? QString() : qs(cells.front()));
        item->setData(Qt::UserRole, value);
        l_->insertItem(at, item);
        return at;
    }
    void clear() override { l_->clear(); }
    int count() const override { return l_->count(); }
    void select(int row) override {
        if (valid_row(row, l_->count())) {
            l_->setCurrentRow(row);
            l_->scroll_to_chosen();
        } else {
            l_->clearSelection();
            l_->setCurrentItem(nullptr);
        }
    }
    int selection() const override {
        const auto items = l_->selectedItems();
        return items.isEmpty() ? -1 : l_->row(items.front());
    }
    std::string text(int row, int) const override {  // one column: any reads the row
        return valid_row(row, l_->count()) ? utf8(l_->item(row)->text()) : std::string();
    }
    int value(int row) const override {
        return valid_row(row, l_->count()) ? l_->item(row)->data(Qt::UserRole).toInt() : 0;
    }
    void set_look(const ListLook& look) override { l_->setFont(qt_font(look.font)); }
    QAbstractItemView* rows_view() const override { return l_; }
    QModelIndex row_index(int row) const override { return l_->model()->index(row, 0); }

private:
    ListBoxWidget* l_;
};

class ViewList : public ListAdapter {
public:
    explicit ViewList(QTreeWidget* t) : t_(t) {}
    QWidget* widget() const override { return t_; }
    int insert(int row, const std::vector<std::string>& cells, int value, int image) override {
        const int at = insertion_row(row, t_->topLevelItemCount());
        auto* item = new QTreeWidgetItem;
        for (size_t i = 0; i < cells.size(); ++i) item->setText(static_cast<int>(i), qs(cells[i]));
        item->setData(0, Qt::UserRole, value);
        if (has_look_) {
            for (int col = 0; col < t_->columnCount(); ++col) item->setForeground(col, qt_color(look_.text_color));
            if (image >= 0) item->setIcon(0, strip_icon(image));
        }
        t_->insertTopLevelItem(at, item);
        return at;
    }
    void clear() override { t_->clear(); }
    int count() const override { return t_->topLevelItemCount(); }
    void select(int row) override {
        if (valid_row(row, count())) {
            t_->setCurrentItem(t_->topLevelItem(row));
            t_->scrollToItem(t_->topLevelItem(row));
        } else {
            t_->clearSelection();
            t_->setCurrentItem(nullptr);
        }
    }
    int selection() const override {
        const auto items = t_->selectedItems();
        return items.isEmpty() ? -1 : t_->indexOfTopLevelItem(items.front());
    }
    std::string text(int row, int column) const override {
        return valid_row(row, count()) ? utf8(t_->topLevelItem(row)->text(column)) : std::string();
    }
    int value(int row) const override {
        return valid_row(row, count()) ? t_->topLevelItem(row)->data(0, Qt::UserRole).toInt() : 0;
    }
    void set_look(const ListLook& look) override {
        look_ = look;
        has_look_ = true;
        t_->setFont(qt_font(look.font));
        t_->setColumnCount(std::max<int>(1, static_cast<int>(look.columns.size())));
        for (int i = 0; i < static_cast<int>(look.columns.size()); ++i)
            t_->setColumnWidth(i, look.columns[static_cast<size_t>(i)]);
        if (look.images && look.image_size.width > 0)
            t_->setIconSize(QSize(look.image_size.width, look.image_size.height));
        QPalette pal = t_->palette();
        pal.setColor(QPalette::Text, qt_color(look.text_color));
        t_->setPalette(pal);
    }
    QAbstractItemView* rows_view() const override { return t_; }
    QModelIndex row_index(int row) const override { return t_->model()->index(row, 0); }

private:
    // Cell `cell` of the look's image strip.
    QIcon strip_icon(int cell) const {
        const QImage& strip = picture_qimage(look_.images, t_->devicePixelRatioF());
        if (strip.isNull() || cell < 0 || look_.image_size.width <= 0) return {};
        const qreal ratio = strip.devicePixelRatio();
        const QRect r(qRound(cell * look_.image_size.width * ratio), 0, qRound(look_.image_size.width * ratio),
                      qRound(look_.image_size.height * ratio));
        if (!strip.rect().contains(r)) return {};
        QImage part = strip.copy(r);
        part.setDevicePixelRatio(ratio);
        return QIcon(QPixmap::fromImage(part));
    }

    QTreeWidget* t_;
    ListLook look_;
    bool has_look_ = false;
};

}  // namespace

std::unique_ptr<ListAdapter> make_list(Screen& s, const ControlDef& d) {
    Screen* sp = &s;
    const int id = d.id;
    const Qt::ScrollBarPolicy vertical = (d.style & VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    switch (d.kind) {
    case ControlKind::COMBO: {
        auto* c = new QComboBox(s.client);
        // The open list takes the rest of the rectangle under the closed box.
        const int item_height = QFontMetrics(qt_font(FONT_DIALOG)).height() + 4;
        c->setMaxVisibleItems(std::max(1, (d.rect.height() - COMBO_HEIGHT) / item_height));
        // The entry shown stays the one selected in the (closed) list, where
        // a screen reader reads the drop-down's value.
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [c](int row) {
            QItemSelectionModel* chosen = c->view() ? c->view()->selectionModel() : nullptr;
            if (!chosen) return;
            if (row < 0)
                chosen->clearSelection();
            else
                chosen->setCurrentIndex(c->model()->index(row, c->modelColumn(), c->rootModelIndex()),
                                        QItemSelectionModel::ClearAndSelect);
        });
        QObject::connect(c, &QComboBox::activated, c, [sp, id](int) { deliver_after_input(*sp, id, SELECTION_CHANGED); });
        return std::make_unique<ComboList>(c);
    }
    case ControlKind::LIST_BOX: {
        auto* l = new ListBoxWidget(s.client, sp, id, (d.style & ENTER_PICKS) != 0);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setVerticalScrollBarPolicy(vertical);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(l, &QListWidget::itemClicked, l,
                         [sp, id](QListWidgetItem*) { deliver_after_input(*sp, id, SELECTION_CHANGED); });
        return std::make_unique<BoxList>(l);
    }
    case ControlKind::LIST_VIEW: {
        auto* v = new ListViewWidget(s.client, sp, id);
        v->setHeaderHidden(true);
        v->setRootIsDecorated(false);
        v->setIndentation(0);
        v->setItemsExpandable(false);
        v->setUniformRowHeights(true);
        v->setAllColumnsShowFocus(true);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setVerticalScrollBarPolicy(vertical);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setColumnCount(1);
        v->setColumnWidth(0, d.rect.width());
        QObject::connect(v, &QTreeWidget::itemClicked, v,
                         [sp, id](QTreeWidgetItem*, int) { deliver_after_input(*sp, id, ROW_TAPPED); });
        return std::make_unique<ViewList>(v);
    }
    default:
        return nullptr;
    }
}

}  // namespace dnv::kit
