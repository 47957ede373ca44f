// Inside the kit: painted areas as controls, taps that the keyboard can do
// (notifying labels and pictures, arrow pairs), and what a screen reader is
// told of them and of the popup menus' entries (Qt's accessibility: an
// interface of our own for each kind Qt does not describe).
#pragma once

#include <QWidget>

#include <string>

#include "kit/controls.h"
#include "kit/qt_internal.h"

namespace dnv::kit {

// An invisible control over a painted part of the screen. The pen passes
// through it to the screen beneath; it takes the keyboard focus in its
// turn, and Enter or Space (or a screen reader's press) send CLICKED, a
// TOGGLE's arrows SPIN_BACK / SPIN_FORWARD.
class AreaWidget : public QWidget {
public:
    AreaWidget(QWidget* parent, Screen* s, int id, Role role, const std::string& name, bool taps);

    Role role() const { return role_; }
    bool checked() const { return checked_; }
    void set_checked(bool on);
    void set_name(const QString& name);
    // What Enter, Space and a screen reader's press do.
    void activate();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Screen* s_;
    int id_;
    Role role_;
    bool taps_;  // Enter taps the middle (the screen's pen) instead of CLICKED
    bool checked_ = false;
};

// Lets a notifying label or picture take the focus in its turn and send
// CLICKED on Enter or Space, as a tap does; a screen reader sees a button.
void make_keyboard_tappable(QWidget* w, Screen* s, int id);
// An arrow pair that takes the focus: Left/Down send SPIN_BACK, Right/Up
// SPIN_FORWARD.
void make_keyboard_spin(QWidget* box, Screen* s, int id);

// Installs the accessibility interfaces of the kit's own widgets (once).
void install_accessibility();

}  // namespace dnv::kit
