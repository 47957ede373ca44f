// The "Beaming..." progress screen (dialog 135), on both sides of a
// transfer: a small box centred over the screen it opens on, with the
// title on a dark blue bar 210 x 20 pixels, a centred status line and one
// button.
//
// Layout (116 x 62 dialog units; controls in dialog units):
//
//   title bar 0,0,210,20 "Beaming..."
//   status 1001, centred                       4,22 108x10
//   [ Cancel / Ok 1030 ]                       38,40 40x12
//
// Sending: the transfer runs on a worker thread while the screen shows its
// statuses; the button reads "Cancel" and, once the transfer has ended
// (done, failed or refused by the receiver), "Ok". Cancel stops the transfer where it stands and
// closes the screen; the screen returns only once the transfer has ended.
//
// Receiving: the same screen over whatever the person is on, opened for
// each transfer another copy of the program begins (a connection that
// never names a file it takes opens none). "Cancel" stops the transfer
// (nothing received is kept). Once the file has come whole the person is
// asked, in the prompt box with the caption "Beam" and "Yes" / "No", the
// progress screen out of sight meanwhile: received items "Add 3
// medications and 2 to-dos from 127.0.0.1?" with their names listed
// (ir/received_words.h), a received log whether it may replace the local
// one. After "No", and after the log's answer, the screen closes. After
// "Yes" to items, "Updating..." hides the button while they are merged;
// the status then tells what came of it, with "Ok".
#pragma once

#include <string>

#include "ir/beam_receive.h"
#include "ir/beam_send.h"
#include "platform/transport.h"

namespace dnv {

constexpr int BEAM_PROGRESS_DIALOG = 135;
constexpr int BEAM_STATUS = 1001;  // the status line
constexpr int BEAM_BUTTON = 1030;  // "Cancel", then "Ok"

constexpr const char* BEAM_PROGRESS_TITLE = "Beaming...";
constexpr const char* BEAM_BUTTON_CANCEL = "Cancel";
constexpr const char* BEAM_BUTTON_OK = "Ok";

// How a file is sent: to another copy of the program, or to the OBEX
// service of any device.
enum class BeamTarget { PEER, OBEX };

// Sends the file at `path` behind the progress screen, over the link of
// the installation's settings, and returns once the person has closed the
// screen: what became of the transfer (CANCELLED when the person cancelled
// it).
BeamResult beam_progress(BeamTarget target, const std::string& path);

// Runs the rest of a transfer whose opening has begun it
// (IncomingTransfer::open) behind the progress screen and returns once the
// screen has closed.
TransferOutcome receive_progress(IncomingTransfer& transfer);

}  // namespace dnv
