// dosanova-remind: the reminder.
//
// The timed start runs it at the due moment of the next alarm; the XDG
// autostart entry sets that start up again after a login. Like the program
// it takes the data folder from --data-dir (or DOSANOVA_DATA_DIR) and the
// clock from --now (or DOSANOVA_NOW).
//
// Every start is recorded: one line "YYYY-MM-DD HH:MM:SS record=N" (the
// record number the program left in "Access.pdb") appended to
// "DNVRemind.log" and printed on standard output, or "YYYY-MM-DD HH:MM:SS
// error=no record number in Access.pdb" in the log and one line on standard
// error (exit status 1 then, once the alarms are seen to). The log also
// says each ring and what sound it played ("ring records=1,4 sound=muted"),
// an answer from the notification that waits for the PIN, and doses left
// unanswered with the moment the reminder starts again. It names record
// numbers only, never what is taken.
//
// One reminder runs per data folder (its own single-instance guard): a
// start while one runs asks that one to check at once, and ends.
//
// "Access.pdb" only says that something is due: the reminder then brings
// the alarms up to the clock (alarm_tick, which scans the master file).
// When nothing rings it ends at once, without a window. Otherwise it shows
// the alarm window for every ringing dose, plays the alarm sound unless the
// alarm mute holds, and sends a desktop notification whose answers act like
// the window's buttons on the first listed dose (with a PIN set they only
// bring the window up: the answers wait for the PIN). While the window is
// open it checks again at the tick's next_check (a repeat, a give-up, a
// dose coming due), so repeats ring, missed doses leave and new ones join
// the list. It ends once every dose is answered, or when the window is
// closed or the PIN cancelled: the doses stay pending in "DNVAlarm.pdb",
// and the reminder asks the timed start to run it again at their next
// repeat (or give-up), so they ring on by their own count until answered
// or logged missed. Without a display it does the same.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "kit/app.h"
#include "kit/desktop.h"
#include "kit/display.h"
#include "kit/modal.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_io.h"
#include "platform/notify_dbus_qt.h"
#include "platform/single_instance.h"
#include "platform/settings.h"
#include "platform/sound_qt.h"
#include "platform/start_options.h"
#include "platform/text.h"
#include "platform/timed_start.h"
#include "platform/variant_time.h"
#include "prefs/alarm_sounds.h"
#include "prefs/preferences.h"
#include "remind/alarm_notice.h"
#include "remind/alarm_screen.h"
#include "remind/alarm_sound.h"
#include "remind/alarm_state.h"
#include "schedule/next_alarm.h"

namespace dnv {
namespace {

constexpr const char* REMIND_LOG_FILE = "DNVRemind.log";
constexpr const char* USAGE = "usage: dosanova-remind [--data-dir DIR] [--now \"YYYY-MM-DD HH:MM[+HH:MM]\"]";
// The longest wait between two checks: the wall clock is read again at
// least this often, so a changed clock or a wake from suspend is noticed.
constexpr Instant LONGEST_WAIT_SECONDS = 60;
// The installed menu entry, for the desktop to show our icon and name.
constexpr const char* DESKTOP_ENTRY = "dosanova";
// One reminder per data folder: a later start asks the running one to
// check at once and ends ("DNVRemindMutex.lock", "DNVRemindMutex.sock").
constexpr const char* REMINDER_INSTANCE_NAME = "DNVRemindMutex";
// How often a start tries to reach a running reminder that is just ending.
constexpr int GUARD_TRIES = 3;

// Appends one line to the log under the store lock, replacing the file
// atomically like every other data file.
bool append_log_line(const std::string& line) {
    const std::string path = data_path(REMIND_LOG_FILE);
    StoreLockGuard guard(path);
    Bytes bytes;
    if (file_exists(path) && !read_whole_file(path, bytes)) return false;
    if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\n');
    return replace_file_atomically(path, bytes) == 1;
}

// 1 when the options are good; 0 with a one-line message in `error`.
int parse_options(int argc, char** argv, StartOptions& opts, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--data-dir" && arg != "--now") {
            error = "unknown option '" + arg + "'; " + USAGE;
            return 0;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value; " + USAGE;
            return 0;
        }
        if (read_start_option(arg, argv[++i], opts, error) != 1) return 0;
    }
    return 1;
}

Preferences current_prefs() {
    Preferences p;
    prefs_load(p);  // a missing or unreadable file: the defaults
    return p;
}

bool pin_set() {
    std::string pin;
    return prefs_read_pin(pin) == 1 && pin_is_set(pin);
}

struct Reminder {
    std::vector<Alarm> ringing;
    std::uint32_t notice = 0;  // the notification shown, 0 for none
    int call = 0;              // the pending check
    Instant next_check = 0;    // when it is due (0: nothing ahead)
};
Reminder g;

// A line of the log, stamped with the program's clock.
void log_event(const std::string& what) { append_log_line(format_moment(now_variant()) + " " + what); }

// The record numbers of the doses, "1,4".
std::string record_list(const std::vector<Alarm>& alarms) {
    std::string out;
    for (const Alarm& a : alarms) out += (out.empty() ? "" : ",") + std::to_string(a.record);
    return out;
}

// The alarm sound of the preferences, unless the alarm mute holds; what
// was done goes into the log with the doses that rang ("ring records=1,4
// sound=Alarm1.wav", "sound=muted", "sound=none: no audio output").
void play_alarm_sound(const std::vector<Alarm>& ringing) {
    const Preferences p = current_prefs();
    const std::string head = "ring records=" + record_list(ringing) + " sound=";
    if (alarm_sound_muted(p, now_variant())) {
        log_event(head + "muted");
        return;
    }
    if (!audio_output_available()) {
        log_event(head + "none: no audio output");
        return;
    }
    const std::string folder = sound_folder();
    const std::vector<std::string> list = alarm_sound_list(folder);
    const int index = alarm_sound_index(list, cp1252_to_utf8(p.alarm_sound));
    const std::string& name = list[static_cast<size_t>(index)];
    WavPcm pcm;
    if (alarm_sound_samples(folder, index, name, SOUND_PLAY_LIMIT_MS, pcm) != 1) {
        log_event(head + "none: " + name + " cannot be read");
        return;
    }
    log_event(head + name);
    play_sound(pcm);
}

// Rings once the event loop runs (the sound plays while the PIN is asked
// too), for the doses that ring at that moment.
void ring_soon() {
    kit::call_later(0, [] {
        if (!g.ringing.empty()) play_alarm_sound(g.ringing);
    });
}


// The notification says what rings now (first the dose its answers
// settle), or goes away when nothing does.
void update_notice(const std::vector<Alarm>& alarms) {
    if (alarms.empty()) {
        if (g.notice) desktop_notice_close(g.notice);
        g.notice = 0;
        return;
    }
    std::vector<NoticeDose> doses;
    for (const Alarm& a : alarms) doses.push_back(notice_dose(a.item, a.due));
    const AlarmNotice words = alarm_notice(doses, pin_set(), now_variant());
    DesktopNotice n;
    n.icon = "dosanova";
    n.summary = words.summary;
    n.body = words.body;
    for (const NoticeChoice& c : NOTICE_CHOICES) n.actions.push_back({c.key, c.label});
    n.urgency = NOTICE_CRITICAL;
    n.desktop_entry = DESKTOP_ENTRY;
    n.suppress_sound = true;
    n.expire_ms = 0;
    n.replaces_id = g.notice;
    std::uint32_t id = 0;
    g.notice = desktop_notice_send(n, id) == 1 ? id : 0;
}

AlarmAnswer answer_of(NoticeAnswer a) {
    switch (a) {
        case NOTICE_TAKEN: return AlarmAnswer::TAKEN;
        case NOTICE_WAIT_15: return AlarmAnswer::WAIT_15;
        case NOTICE_NOT_TAKEN: break;
    }
    return AlarmAnswer::NOT_TAKEN;
}

// An answer from the desktop: acts as the window's button on the first
// listed dose; without a known key (the notification itself clicked), or
// with a PIN set, it only brings the window up.
void on_notice(const NoticeEvent& e) {
    if (e.id != g.notice) return;
    if (e.kind == NoticeEvent::CLOSED) {
        g.notice = 0;
        return;
    }
    // The desktop takes an answered notification away: what is left comes
    // in a new one rather than replacing one that is going.
    g.notice = 0;
    NoticeAnswer a;
    const bool known = notice_answer_of(e.action_key, a);
    if (known && pin_set()) log_event("answer=" + e.action_key + " waits for the PIN");
    if (!known || pin_set() || !alarm_screen_answer_first(answer_of(a))) {
        kit::bring_to_front();
    }
}

void schedule_check(Instant next_check);

// Brings the alarms up to the clock while the window is open.
void check(Instant due) {
    g.call = 0;
    if (due > now_instant()) {
        schedule_check(due);  // woke early: the waits are capped
        return;
    }
    AlarmTick t;
    if (alarm_tick(t) != 1) {
        schedule_check(now_instant() + LONGEST_WAIT_SECONDS);
        return;
    }
    // A dose settled elsewhere leaves the window and the notification at
    // once; the notification is sent again when the list changed or a
    // dose rings.
    const bool changed = record_list(t.ringing) != record_list(g.ringing);
    g.ringing = t.ringing;
    alarm_screen_refresh(t.ringing);
    if (t.ring_now || changed) update_notice(t.ringing);
    if (t.ring_now) play_alarm_sound(t.ringing);
    schedule_check(t.next_check);
}

void schedule_check(Instant next_check) {
    if (g.call) kit::cancel_call(g.call);
    g.call = 0;
    g.next_check = next_check;
    if (next_check == 0) return;
    Instant wait = next_check - now_instant();
    if (wait < 0) wait = 0;
    if (wait > LONGEST_WAIT_SECONDS) wait = LONGEST_WAIT_SECONDS;
    g.call = kit::call_later(static_cast<int>(wait * 1000), [next_check] { check(next_check); });
}

// Doses left unanswered when the reminder ends (the window closed, the
// PIN cancelled, no display): they ring again by their own count, so the
// reminder is started again at their next repeat or give-up.
void start_again_at(Instant next_check, const std::vector<Alarm>& left) {
    const Instant at = next_check > 0 ? next_check : now_instant() + ALARM_REPEAT_SECONDS;
    const bool ok = timed_start_request(reminder_program_path(), at) == 1;
    log_event("unanswered records=" + record_list(left) + (ok ? " again at " + format_instant(at)
                                                                : " cannot request the next start"));
}

// Shows the window until every dose is answered (or it is closed or the
// PIN cancelled), ringing and notifying as it goes. A later start of the
// reminder (the guard's socket) makes it check at once.
void run_alarms(const AlarmTick& first, const char* program, SingleInstance& guard) {
    static int qt_argc = 1;
    static char* qt_argv[] = {const_cast<char*>(program), nullptr};
    kit::init_app(qt_argc, qt_argv);
    kit::set_window_title("Dosanova Alarm");
    set_desktop_notice_handler(on_notice);
    const int watch = kit::watch_fd(guard.listen_fd, [&guard] {
        if (single_instance_serve(guard) == 0) return;
        check(now_instant());
        if (alarm_screen_open()) kit::bring_to_front();
    });

    g.ringing = first.ringing;
    update_notice(g.ringing);
    if (first.ring_now) ring_soon();
    schedule_check(first.next_check);

    AlarmWindowHooks hooks;
    hooks.on_open = [] { kit::bring_to_front(); };
    hooks.on_answered = [](const std::vector<Alarm>& left) {
        g.ringing = left;
        update_notice(left);
    };
    while (!g.ringing.empty()) {
        if (alarm_screen(g.ringing, hooks) != ALARM_ALL_ANSWERED) break;
        // Answered: whatever came due meanwhile rings at once.
        AlarmTick t;
        if (alarm_tick(t) != 1) break;
        g.ringing = t.ringing;
        if (!g.ringing.empty()) {
            update_notice(g.ringing);
            if (t.ring_now) ring_soon();
            schedule_check(t.next_check);
        }
    }
    const Instant next_check = g.next_check;
    if (g.call) kit::cancel_call(g.call);
    g.call = 0;
    kit::unwatch_fd(watch);
    update_notice({});
    set_desktop_notice_handler({});
    if (!g.ringing.empty()) start_again_at(next_check, g.ringing);
}

}  // namespace
}  // namespace dnv

int main(int argc, char** argv) {
    using namespace dnv;
    const char* program = argc > 0 && argv[0] ? argv[0] : "dosanova-remind";
    StartOptions opts;
    std::string error;
    if (!parse_options(argc, argv, opts, error)) {
        std::fprintf(stderr, "dosanova-remind: %s\n", error.c_str());
        return 2;
    }
    apply_start_options(opts);

    const std::string stamp = format_moment(now_variant());
    const std::string access_path = data_path(ACCESS_FILE);
    int record = 0;
    const bool have_record = access_file_read(access_path, record) == 1;
    const std::string line = have_record ? stamp + " record=" + std::to_string(record)
                                         : stamp + " error=no record number in " + ACCESS_FILE;
    const bool logged = append_log_line(line);
    int status = 0;
    if (!have_record) {
        std::fprintf(stderr, "dosanova-remind: %s is missing or holds no record number\n", access_path.c_str());
        status = 1;
    } else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (!logged) {
            std::fprintf(stderr, "dosanova-remind: cannot write %s\n", data_path(REMIND_LOG_FILE).c_str());
            status = 1;
        }
    }

    // One reminder at a time: a running one checks at once instead.
    SingleInstance guard;
    SingleInstanceResult held = INSTANCE_ERROR;
    for (int i = 0; i < GUARD_TRIES; ++i) {
        held = single_instance_acquire(data_dir(), guard, REMINDER_INSTANCE_NAME);
        if (held != INSTANCE_RUNNING || guard.answered) break;
    }
    if (held == INSTANCE_RUNNING) {
        log_event(guard.answered ? "the running reminder checks"
                                 : "a reminder runs and does not answer; it sees to the alarms");
        return status;
    }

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
        start_again_at(first.next_check, first.ringing);
        return 1;
    }
    run_alarms(first, program, guard);
    return status;
}
