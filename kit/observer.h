// The one observer of the screens that the kit offers: whatever watches the
// screens open, take input and close from outside them (the test driver,
// the screenshot tour). The program itself installs none.
//
// The kit calls it on the user-interface thread at each turn of a screen's
// life, bottom screen first when they nest:
//
//   opening    the screen and its controls exist and show; on_init is next
//   ready      on_init has run and the screen waits for input (not called
//              when on_init ended the screen)
//   covered    another screen is about to open over it
//   uncovered  the screen over it has closed; it is on top again
//   closed     the screen has closed with `code` and is about to go
//
// A ScreenDef's caption and message tell an observer what a prompt says.
#pragma once

namespace dnv::kit {

struct Screen;

class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    virtual void opening(Screen&) {}
    virtual void ready(Screen&) {}
    virtual void covered(Screen&) {}
    virtual void uncovered(Screen&) {}
    virtual void closed(Screen&, int /*code*/) {}
};

// Installs `observer` (null: none) and returns the one installed before.
ScreenObserver* observe_screens(ScreenObserver* observer);
// The observer installed now, or null.
ScreenObserver* screen_observer();

}  // namespace dnv::kit
