// The notification's words for doses logged missed.
#include "remind/missed_notice.h"

#include <algorithm>

namespace dnv {
namespace {

// "dose", "to-do" or "doses and to-dos" counted: what the doses are.
struct Kinds {
    size_t medications = 0;
    size_t total = 0;
    bool all_medications() const { return medications == total; }
    bool all_todos() const { return medications == 0; }
};

Kinds kinds_of(const std::vector<NoticeDose>& doses) {
    Kinds k;
    k.total = doses.size();
    for (const NoticeDose& d : doses) k.medications += d.is_medication ? 1 : 0;
    return k;
}

std::string counted(const Kinds& k, const char* verb) {
    const std::string n = std::to_string(k.total);
    if (k.all_medications()) return n + " doses " + verb;
    if (k.all_todos()) return n + " to-dos " + verb;
    return n + " doses and to-dos " + verb;
}

std::string locked_summary(const Kinds& k) {
    if (k.total == 1) return k.all_medications() ? "A dose was missed" : "A to-do was missed";
    return counted(k, "were missed");
}

}  // namespace

MissedNotice missed_notice(const std::vector<NoticeDose>& doses, bool pin_set, VariantTime now) {
    MissedNotice out;
    if (doses.empty()) return out;
    const Kinds k = kinds_of(doses);
    const char* them = k.total == 1 ? "it" : "them";
    if (pin_set) {
        out.summary = locked_summary(k);
        out.body = std::string("Logged as missed. Open the log to see ") + them + "; it asks for your PIN.";
        return out;
    }
    if (k.total == 1) {
        const NoticeDose& d = doses.front();
        out.summary = std::string(d.is_medication ? "Missed dose: " : "Missed to-do: ") + d.name;
        const std::string at = notice_when(d.due, now);
        out.body = (at.empty() ? std::string("Logged as missed.") : "Due at " + at + ", logged as missed.") +
                   "\nOpen the log to see it.";
        return out;
    }
    out.summary = counted(k, "missed");
    const size_t listed = std::min(doses.size(), MISSED_LISTED);
    for (size_t i = 0; i < listed; ++i) {
        const std::string at = notice_when(doses[i].due, now);
        out.body += doses[i].name + (at.empty() ? "" : ", due " + at) + "\n";
    }
    if (doses.size() > listed) out.body += "and " + std::to_string(doses.size() - listed) + " more\n";
    out.body += "Logged as missed. Open the log to see them.";
    return out;
}

}  // namespace dnv
