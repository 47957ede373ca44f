// The receive server for the life of the program: a thread of its own that
// listens for another copy of the program beaming to this one, serves each
// connection on a thread of its own, and opens the progress screen over
// whatever screen the person is on for each transfer that begins
// (ir/beam_progress_screen.h), which asks before anything is added.
//
// It listens where the installation's settings say (peer_port on
// listen_address, platform/settings.h). When it cannot listen (the port
// taken by another Dosanova, say) or accepting fails later, no box stands
// in the way: the thread ends, the state in ir/receive_state.h says
// receiving is off and why, which the beam commands' confirmations show,
// and the same words go to standard error in one line.
#pragma once

namespace dnv {

// Starts the server thread. 1, or 0 when it runs already.
int receive_service_start();

// Stops the server: a connection not yet shown is dropped, the listening
// socket closed and the thread ended. Harmless when it does not run.
void receive_service_stop();

// Whether the server thread was started and not yet stopped (it may have
// ended already when it could not listen).
bool receive_service_running();

// The port it listens on once it listens (peer_port 0 lets the system
// choose one); 0 before that and when it does not run.
int receive_service_port();

}  // namespace dnv
