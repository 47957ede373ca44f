// Delivery of commands to screens, and the quiet-focus guard.
#include "kit/delivery.h"

namespace dnv::kit {
namespace {

int g_quiet_depth = 0;

}  // namespace

void deliver(Screen& s, int id, int code) {
    if (s.ended || !s.def->on_command) return;
    s.def->on_command(s, id, code);
}

QuietFocus::QuietFocus() { ++g_quiet_depth; }

QuietFocus::~QuietFocus() { --g_quiet_depth; }

bool focus_is_quiet() { return g_quiet_depth > 0; }

}  // namespace dnv::kit
