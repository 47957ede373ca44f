// Placeholder until the waiting process lands.
#include "platform/timed_start.h"

namespace dnv {
int timed_start_request(const std::string&, VariantTime) { return 0; }
int timed_start_cancel() { return 1; }
int timed_start_pending(TimedStartState& state) {
    state = {};
    return 1;
}
}  // namespace dnv
