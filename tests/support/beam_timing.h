// The sender's waits shortened for tests over the loopback; the counts of
// tries stay as the program has them.
#pragma once

#include "ir/beam_send.h"

namespace dnv::test {

inline BeamTiming quick_beam_timing() {
    BeamTiming t;
    t.start_delay = 0;
    t.search_pause = 1;
    t.peer_connect_pause = 1;
    t.obex_connect_pause = 1;
    t.connect_timeout = 2000;
    t.answer_timeout = 10000;
    return t;
}

}  // namespace dnv::test
