#include "remind/reminder_screen.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/desktop.h"
#include "kit/display.h"
#include "kit/modal.h"
#include "kit/message_box.h"
#include "kit/scale.h"
#include "platform/data_dir.h"
#include "platform/end_signals.h"
#include "platform/notify_dbus_qt.h"
#include "platform/program_start.h"
#include "platform/settings.h"
#include "platform/sound_qt.h"
#include "remind/alarm_notice.h"
#include "remind/alarm_screen.h"
#include "remind/missed_notice.h"
#include "remind/remind_log.h"
#include "remind/reminder.h"
#include "schedule/master_file.h"

namespace dnv {
namespace {

namespace kit = dnv::kit;

// The installed menu entry, for the desktop to show our icon and name.
constexpr const char* DESKTOP_ENTRY = "dosanova";
constexpr const char* WINDOW_TITLE = "Dosanova Alarm";
// How long a short note (not an alarm) stays on the desktop.
constexpr int NOTE_EXPIRE_MS = 8000;
// The hint "category" of the notification that tells of missed doses.
constexpr const char* MISSED_CATEGORY = "x-dosanova.missed";
// The longest an ending reminder waits for the desktop to take its
// notification away (the calls go out in the background; a process that
// ended at once would leave them unsent).
constexpr int NOTICE_FLUSH_MS = 3000;

// The running reminder: the controller's state and the timer of its next
// check.
struct Running {
    Reminder r;
    int call = 0;  // the pending check, 0 for none
    bool waiting = false;  // nothing rings; the missed notification is waited on (run_events)
};
Running g;

void carry_out(const ReminderStep& step);

// The notification says what rings now (first the dose its answers act
// on), or goes away when nothing does. `silent`: the desktop plays no
// sound of its own for it (the reminder plays its own, the mute holds, or
// nothing rings now); otherwise the desktop's sound stands in for one the
// reminder cannot play.
void update_notice(bool silent) {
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
    n.actions.push_back({NOTICE_OPEN_KEY, NOTICE_OPEN_LABEL});
    for (const NoticeOffer& c : words.choices) n.actions.push_back({c.key, c.label, c.optional});
    n.urgency = NOTICE_CRITICAL;
    n.desktop_entry = DESKTOP_ENTRY;
    n.category = NOTICE_CATEGORY;
    n.resident = true;  // withdrawn by the reminder once its dose is settled
    n.suppress_sound = silent;
    n.expire_ms = 0;
    n.replaces_id = g.r.notice;
    std::uint32_t id = 0;
    g.r.notice = desktop_notice_send(n, id) == 1 ? id : 0;
}

// The notification of the doses logged missed, sent anew with all it tells
// (replacing the one shown). It stays until the person sees it: normal
// urgency, never expiring.
void update_missed() {
    const MissedNotice words = reminder_missed_words(g.r);
    DesktopNotice n;
    n.icon = "dosanova";
    n.summary = words.summary;
    n.body = words.body;
    n.actions.push_back({MISSED_OPEN_KEY, MISSED_OPEN_LABEL});
    n.urgency = NOTICE_NORMAL;
    n.desktop_entry = DESKTOP_ENTRY;
    n.category = MISSED_CATEGORY;
    n.expire_ms = 0;
    n.replaces_id = g.r.missed_notice;
    std::uint32_t id = 0;
    g.r.missed_notice = desktop_notice_send(n, id) == 1 ? id : 0;  // none shown: nothing to wait for
}

// The program, on its log (a running one is asked to show it).
void open_log() {
    std::string error;
    if (start_program(main_program_path(), {"--log", "--data-dir", data_dir()}, error) != 1)
        remind_log_event("the log cannot be opened: " + error);
}

// Rings for the doses that ring now: the sound is chosen (and the choice
// logged) and starts over and over at this ring's pace, replacing what
// the last ring played; it plays while the event loop runs, so the window
// and the notification answer meanwhile. Before each repeat it asks
// whether anything still rings and the mute still does not hold. Answers
// whether the desktop must stay silent: the reminder plays its own sound
// or the mute holds; otherwise (no audio output, a sound that cannot be
// read or played) the desktop's own sound stands in.
bool ring() {
    if (g.r.ringing.empty()) return true;
    const RingSound sound = reminder_ring_sound(
        g.r.ringing, [] { return audio_output_available(); }, SOUND_PLAY_LIMIT_MS);
    if (!sound.play) {
        sound_loop_stop();  // muted since the last ring, say
        return sound.muted;
    }
    const RingPace pace = reminder_ring_pace(g.r.ringing);
    SoundLoop how;
    how.pause_ms = pace.pause_ms;
    how.volume = pace.volume;
    how.keep_going = [] { return reminder_sound_goes_on(g.r); };
    return sound_loop_start(sound.pcm, how) == 1;  // the log said what was chosen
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

// A short notification of its own, beside the alarm's: normal urgency,
// gone after a few seconds, no answers.
void send_note(const std::string& note) {
    const size_t cut = note.find('\n');
    DesktopNotice n;
    n.icon = "dosanova";
    n.summary = note.substr(0, cut);
    n.body = cut == std::string::npos ? std::string() : note.substr(cut + 1);
    n.urgency = NOTICE_NORMAL;
    n.desktop_entry = DESKTOP_ENTRY;
    n.expire_ms = NOTE_EXPIRE_MS;
    std::uint32_t id = 0;
    // A note that cannot be shown changes nothing: the dose is settled.
    (void)desktop_notice_send(n, id);
}

void carry_out(const ReminderStep& step) {
    if (step.withdraw) desktop_notice_close(step.withdraw);
    if (step.open_log) open_log();
    if (!step.note.empty()) send_note(step.note);
    if (!step.message.empty())
        tell(step.message);
    else if (step.refresh)
        alarm_screen_refresh(g.r.ringing);
    // Every ring, the repeats as much as the first, brings the window (or
    // the PIN asked before it) up from under whatever covers it.
    if (step.choose_first && !g.r.ringing.empty()) (void)alarm_screen_choose(g.r.ringing.front());  // shown once open
    if (step.bring_up || step.ring) kit::bring_to_front();
    // Whatever ends this reminder from now on, what rings rings again.
    if (step.ring || step.schedule) (void)reminder_hold_start(g.r);  // a failure is logged
    const bool silent = step.ring ? ring() : true;
    if (g.r.ringing.empty()) sound_loop_stop();  // answered or settled: nothing left to ring for
    if (step.notify) update_notice(silent);
    if (step.tell_missed) update_missed();
    if (step.schedule) schedule_check();
    // Waiting on the missed notification: it went, or a dose rings now.
    if (g.waiting && !reminder_waits_for_missed(g.r)) kit::quit_events();
}

void on_notice(const NoticeEvent& e) {
    if (e.kind == NoticeEvent::CLOSED) {
        reminder_notice_closed(g.r, e.id);
        if (g.waiting && !reminder_waits_for_missed(g.r)) kit::quit_events();
        return;
    }
    carry_out(reminder_notice_action(g.r, e.id, e.action_key));
}

// Asked to end (a shutdown, a logout, `kill`): the sound stops, the
// notification goes, the doses still ringing keep their next start, and
// the process ends at once (its files are whole: nothing is written outside
// the store's replaces).
void end_asked(int end_fd) {
    const int sig = end_signal_read(end_fd);
    if (sig == 0) return;
    sound_loop_stop();
    if (g.r.notice) desktop_notice_close(g.r.notice);
    g.r.notice = 0;
    if (g.r.missed_notice) desktop_notice_close(g.r.missed_notice);
    g.r.missed_notice = 0;
    (void)reminder_end_asked(g.r, end_signal_name(sig));  // a failed request is logged
    (void)desktop_notice_flush(NOTICE_FLUSH_MS);  // past it, the desktop keeps what it has
    end_process_now(128 + sig);
}

}  // namespace

void reminder_show(const AlarmTick& first, const char* program, SingleInstance* guard, int end_fd) {
    static int qt_argc = 1;
    static char* qt_argv[] = {const_cast<char*>(program), nullptr};
    kit::init_app(qt_argc, qt_argv);
    kit::set_window_title(WINDOW_TITLE);
    g = Running{};
    set_desktop_notice_handler(on_notice);
    const int end_watch = end_fd >= 0 ? kit::watch_fd(end_fd, [end_fd] { end_asked(end_fd); }) : 0;
    int watch = 0;
    if (guard && guard->listen_fd >= 0) {
        watch = kit::watch_fd(guard->listen_fd, [guard] {
            int checks = 0;
            if (single_instance_serve(*guard, &checks) > 0)
                carry_out(reminder_check_now(g.r));  // a later start of the reminder
            else if (checks > 0)
                carry_out(reminder_check(g.r, now_instant()));  // the items changed elsewhere
        });
    }

    AlarmWindowHooks hooks;
    hooks.on_open = [] { carry_out(reminder_window_shown(g.r)); };
    hooks.answer = [](const Alarm& dose, AlarmAnswer a) { carry_out(reminder_answer(g.r, dose, a)); };
    ReminderStep step = reminder_begin(g.r, first);
    carry_out(step);
    for (;;) {
        if (step.open_window) {
            const AlarmScreenEnd end = alarm_screen(g.r.ringing, hooks);
            step = reminder_window_closed(g.r, end == ALARM_ALL_ANSWERED);
            carry_out(step);
            continue;
        }
        if (!reminder_waits_for_missed(g.r)) break;
        // Nothing rings: the missed notification waits for the person,
        // the checks going on meanwhile; a dose that comes due opens the
        // window.
        schedule_check();
        g.waiting = true;
        kit::run_events();
        g.waiting = false;
        step = ReminderStep{};
        step.open_window = !g.r.ringing.empty();
    }

    sound_loop_stop();  // the window closed: what still rings sounds at its next start
    if (g.call) kit::cancel_call(g.call);
    g.call = 0;
    if (watch) kit::unwatch_fd(watch);
    if (end_watch) kit::unwatch_fd(end_watch);
    if (g.r.notice) desktop_notice_close(g.r.notice);
    g.r.notice = 0;
    // Ended with doses ringing (the window closed): a missed notification
    // left behind would have no one to open the log.
    if (g.r.missed_notice) desktop_notice_close(g.r.missed_notice);
    g.r.missed_notice = 0;
    set_desktop_notice_handler({});
    reminder_leave(g.r);
    (void)desktop_notice_flush(NOTICE_FLUSH_MS);  // past it, the desktop keeps what it has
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

    // SIGTERM and SIGHUP become events of the loop, taken before any thread
    // exists (every thread inherits the blocked signals).
    const int end_fd = end_signals_watch();

    // One reminder at a time: a running one checks at once instead.
    SingleInstance guard;
    if (!reminder_take_guard(guard)) return status;

    // The master file is the truth, whatever "Access.pdb" said.
    AlarmTick first;
    if (alarm_tick(first) != 1) {
        std::fprintf(stderr, "dosanova-remind: cannot read %s\n", data_path(MASTER_FILE).c_str());
        return 1;
    }
    if (first.ringing.empty() && first.missed.empty()) return status;

    if (std::string why; !kit::gui_available(&why)) {
        // Doses logged missed are in the log; only ringing ones wait.
        if (first.ringing.empty()) return status;
        std::fprintf(stderr, "dosanova-remind: %s; the alarms stay pending until a display is available\n",
                     why.c_str());
        Reminder r;
        (void)reminder_begin(r, first);
        reminder_leave(r);
        return 1;
    }
    // The alarm window opens at the scale the person chose in the program,
    // else at the step that suits the screen, as the program's window does.
    const double chosen = settings().scale;
    if (chosen > 0) {
        kit::set_scale(chosen);
    } else {
        static int qt_argc = 1;
        static char* qt_argv[] = {const_cast<char*>(program), nullptr};
        kit::init_app(qt_argc, qt_argv);
        (void)kit::change_scale(kit::fitting_scale(kit::available_screen_size()));
    }
    reminder_show(first, program, &guard, end_fd);
    return status;
}

}  // namespace dnv
