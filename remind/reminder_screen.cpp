#include "remind/reminder_screen.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/desktop.h"
#include "kit/display.h"
#include "kit/modal.h"
#include "kit/message_box.h"
#include "platform/data_dir.h"
#include "platform/notify_dbus_qt.h"
#include "platform/sound_qt.h"
#include "remind/alarm_notice.h"
#include "remind/alarm_screen.h"
#include "remind/remind_log.h"
#include "remind/reminder.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// The installed menu entry, for the desktop to show our icon and name.
constexpr const char* DESKTOP_ENTRY = "dosanova";
constexpr const char* WINDOW_TITLE = "Dosanova Alarm";

// The running reminder: the controller's state and the timer of its next
// check.
struct Running {
    Reminder r;
    int call = 0;  // the pending check, 0 for none
};
Running g;

void carry_out(const ReminderStep& step);

// The notification says what rings now (first the dose its answers act
// on), or goes away when nothing does.
void update_notice() {
    if (g.r.ringing.empty()) {
        if (g.r.notice) desktop_notice_close(g.r.notice);
        g.r.notice = 0;
        return;
    }
    const AlarmNotice words = reminder_notice_words(g.r);
    DesktopNotice n;
    n.icon = "dosanova";
    n.summary = words.summary;
    n.body = words.body;
    for (const NoticeChoice& c : NOTICE_CHOICES) n.actions.push_back({c.key, c.label});
    n.urgency = NOTICE_CRITICAL;
    n.desktop_entry = DESKTOP_ENTRY;
    n.suppress_sound = true;
    n.expire_ms = 0;
    n.replaces_id = g.r.notice;
    std::uint32_t id = 0;
    g.r.notice = desktop_notice_send(n, id) == 1 ? id : 0;
}

// Rings once the event loop runs, for the doses that ring at that moment.
void ring_soon() {
    kit::call_later(0, [] {
        if (g.r.ringing.empty()) return;
        const RingSound sound = reminder_ring_sound(
            g.r.ringing, [] { return audio_output_available(); }, SOUND_PLAY_LIMIT_MS);
        if (sound.play) play_sound(sound.pcm);
    });
}

void schedule_check() {
    if (g.call) kit::cancel_call(g.call);
    g.call = 0;
    const int wait_ms = reminder_wait_ms(g.r);
    if (wait_ms < 0) return;
    const Instant due = g.r.next_check;
    g.call = kit::call_later(wait_ms, [due] {
        g.call = 0;
        carry_out(reminder_check(g.r, due));
    });
}

// Tells the person in the window; with no alarm window open (the PIN is
// being asked), in a message box of its own once the loop runs.
void tell(const std::string& message) {
    if (alarm_screen_refresh(g.r.ringing, message)) return;
    kit::call_later(0, [message] {
        kit::message_box(message, ALARM_MESSAGE_CAPTION, kit::MB_OK, kit::ICON_WARNING);
    });
}

void carry_out(const ReminderStep& step) {
    if (!step.message.empty())
        tell(step.message);
    else if (step.refresh)
        alarm_screen_refresh(g.r.ringing);
    // Every ring, the repeats as much as the first, brings the window (or
    // the PIN asked before it) up from under whatever covers it.
    if (step.bring_up || step.ring) kit::bring_to_front();
    if (step.notify) update_notice();
    if (step.ring) ring_soon();
    if (step.schedule) schedule_check();
}

void on_notice(const NoticeEvent& e) {
    if (e.kind == NoticeEvent::CLOSED) {
        reminder_notice_closed(g.r, e.id);
        return;
    }
    carry_out(reminder_notice_action(g.r, e.id, e.action_key));
}

}  // namespace

void reminder_show(const AlarmTick& first, const char* program, SingleInstance* guard) {
    static int qt_argc = 1;
    static char* qt_argv[] = {const_cast<char*>(program), nullptr};
    kit::init_app(qt_argc, qt_argv);
    kit::set_window_title(WINDOW_TITLE);
    g = Running{};
    set_desktop_notice_handler(on_notice);
    int watch = 0;
    if (guard && guard->listen_fd >= 0) {
        watch = kit::watch_fd(guard->listen_fd, [guard] {
            if (single_instance_serve(*guard) == 0) return;
            carry_out(reminder_check_now(g.r));
        });
    }

    AlarmWindowHooks hooks;
    hooks.on_open = [] { carry_out(reminder_window_shown(g.r)); };
    hooks.answer = [](const Alarm& dose, AlarmAnswer a) { carry_out(reminder_answer(g.r, dose, a)); };
    ReminderStep step = reminder_begin(g.r, first);
    carry_out(step);
    while (step.open_window) {
        const AlarmScreenEnd end = alarm_screen(g.r.ringing, hooks);
        step = reminder_window_closed(g.r, end == ALARM_ALL_ANSWERED);
        carry_out(step);
    }

    if (g.call) kit::cancel_call(g.call);
    g.call = 0;
    if (watch) kit::unwatch_fd(watch);
    if (g.r.notice) desktop_notice_close(g.r.notice);
    g.r.notice = 0;
    set_desktop_notice_handler({});
    reminder_leave(g.r);
}

int reminder_main(const char* program) {
    int status = 0;
    const ReminderStart start = reminder_record_start();
    if (!start.have_record) {
        std::fprintf(stderr, "dosanova-remind: %s is missing or holds no record number\n",
                     data_path(ACCESS_FILE).c_str());
        status = 1;
    } else {
        std::printf("%s\n", start.line.c_str());
        std::fflush(stdout);
        if (!start.logged) {
            std::fprintf(stderr, "dosanova-remind: cannot write %s\n", data_path(REMIND_LOG_FILE).c_str());
            status = 1;
        }
    }

    // One reminder at a time: a running one checks at once instead.
    SingleInstance guard;
    if (!reminder_take_guard(guard)) return status;

    // The master file is the truth, whatever "Access.pdb" said.
    AlarmTick first;
    if (alarm_tick(first) != 1) {
        std::fprintf(stderr, "dosanova-remind: cannot read %s\n", data_path(MASTER_FILE).c_str());
        return 1;
    }
    if (first.ringing.empty()) return status;

    if (std::string why; !kit::gui_available(&why)) {
        std::fprintf(stderr, "dosanova-remind: %s; the alarms stay pending until a display is available\n",
                     why.c_str());
        Reminder r;
        (void)reminder_begin(r, first);
        reminder_leave(r);
        return 1;
    }
    reminder_show(first, program, &guard);
    return status;
}

}  // namespace dnv
