/*
 * Sends one file over a `Transport` to the first device found, as a chain of request-and-answer
 * steps on one link. `Sender` keeps the link, the report, the cancel flag and the code of the last
 * unexpected answer. `run()` goes through the steps in a fixed order: pause, `find_device`,
 * `open_link`, CONNECT, the name PUT, the body PUTs, then DISCONNECT. Each step exchanges packets
 * through `request()` or `exchange()`, and any failing step ends in `failed()`, which reads
 * `refused_` to choose between REFUSED and FAILED. `beam_to_peer` and `beam_to_obex` differ only
 * in the `peer` flag that they pass.
 */
#include "ir/beam_send.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "ir/obex_packet.h"

namespace dnv {
namespace {

// The longest single sleep before the cancel flag is looked at again.
constexpr int PAUSE_SLICE_MS = 20;

// The deleter lets `File` close the stream on every early return in `run()`. `unique_ptr` never
// calls it for a null pointer, so a failed `fopen` needs no check here.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes the code as two upper-case hex digits after "0x", so 0xC3 gives "0xC3". Eight bytes hold
// those four characters and the terminator.
std::string code_text(std::uint8_t code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", code);
    return buf;
}

// One transfer: the kind, what it reports, and how it ends.
class Sender {
public:
    // Only references are kept to the report, the cancel flag and the timing, so they must outlive
    // `run()`. The two entry points meet this by building a temporary `Sender` and running it in
    // the same expression.
    Sender(Transport& transport, bool peer, const BeamReport& report, const std::atomic<bool>& cancel,
           const BeamTiming& timing)
        : transport_(transport), peer_(peer), report_(report), cancel_(cancel), timing_(timing) {}

    BeamOutcome run(const std::string& path);

private:
    void status(const char* text) {
        if (report_.status) report_.status(text);
    }

    // A raised cancel flag wins over any reason, so a failure caused by cancelling reports nothing
    // more. `refused_` is set only by `request()`, and only answers from a peer are read as
    // refusals.
    BeamOutcome failed(const std::string& reason) {
        if (cancel_) return cancelled();
        // Another copy of the program that turned the file down says why
        // in its answer's code.
        if (peer_ && refused_ == OBEX_FORBIDDEN) {
            status(BEAM_REFUSED);
            return {BeamResult::REFUSED, "the receiver refused the file (" + reason + ")"};
        }
        if (peer_ && refused_ == OBEX_ENTITY_TOO_LARGE) {
            status(BEAM_TOO_MANY);
            return {BeamResult::REFUSED, "the receiver cannot take more medications and to-dos (" + reason + ")"};
        }
        status(BEAM_FAILED);
        return {BeamResult::FAILED, reason};
    }

    static BeamOutcome cancelled() { return {BeamResult::CANCELLED, "cancelled"}; }

    // Sleeps, unless the cancel flag is raised first. false when it was.
    bool pause(int milliseconds) {
        // Sleeps in slices of at most `PAUSE_SLICE_MS`, so a 1000 ms pause looks at the flag about
        // 50 times. A zero or negative wait returns true at once, unless the flag is already
        // raised.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!cancel_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, PAUSE_SLICE_MS)));
        }
        return false;
    }

    // The link's failure, for the reason line.
    std::string link_trouble(const char* doing) const {
        // Called only after `open_link()` has set `stream_`. A closed link and a timeout get fixed
        // wording; any other error uses the link's own text.
        const LinkFailure& f = stream_->failure();
        if (f.error == LinkError::CLOSED) return "the receiver closed the link " + std::string(doing);
        if (f.error == LinkError::TIMED_OUT) return "no answer from the receiver " + std::string(doing);
        return f.text + " " + doing;
    }

    // Sends one request and reads its whole answer, framed by the answer's
    // own length. 1 on success; 0 with `reason` filled otherwise.
    int exchange(const Bytes& request, const char* what, Bytes& answer, std::string& reason) {
        // The fixed-size head is read first to learn the stated length, then exactly the
        // remainder. Reading no further keeps the stream aligned on the next answer. A stated
        // length shorter than the head is rejected, because the remainder size would wrap around.
        const std::string doing = std::string("after ") + what;
        if (!stream_->send(request.data(), request.size())) {
            reason = link_trouble((std::string("sending ") + what).c_str());
            return 0;
        }
        answer.assign(OBEX_HEAD_SIZE, 0);
        if (!receive_exactly(answer.data(), OBEX_HEAD_SIZE)) {
            reason = link_trouble(doing.c_str());
            return 0;
        }
        const std::size_t length = obex_stated_length(answer.data());
        if (length < OBEX_HEAD_SIZE) {
            reason = "the answer to " + std::string(what) + " is malformed (length " + std::to_string(length) + ")";
            return 0;
        }
        answer.resize(length);
        if (!receive_exactly(answer.data() + OBEX_HEAD_SIZE, length - OBEX_HEAD_SIZE)) {
            reason = link_trouble(doing.c_str());
            return 0;
        }
        return 1;
    }

    bool receive_exactly(std::uint8_t* data, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            // Zero or less means the link closed, failed or timed out; `link_trouble()` tells
            // these apart afterwards.
            const long n = stream_->receive(data + got, size - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // exchange() and a check of the answer's code.
    int request(const Bytes& packet, const char* what, std::uint8_t expected, Bytes& answer, std::string& reason) {
        if (!exchange(packet, what, answer, reason)) return 0;
        // `answer` holds at least a head here, so its first byte, the response code, exists. The
        // code is kept so that `failed()` can recognise a peer's refusal.
        if (answer[0] != expected) {
            refused_ = answer[0];
            reason = "the receiver answered " + std::string(what) + " with " + code_text(answer[0]) + ", not " +
                     code_text(expected);
            return 0;
        }
        return 1;
    }

    // request() of the packet that completes the file: another copy of the
    // program answers it once its person has said whether to take the
    // file, so the answer may take as long as a person does.
    int last_request(const Bytes& packet, const char* what, std::uint8_t expected, Bytes& answer,
                     std::string& reason) {
        // Only a peer asks its person before answering. The answer timeout is restored whether or
        // not the request succeeded, so the packets that follow keep the shorter wait.
        if (peer_) stream_->set_timeout(timing_.consent_timeout);
        const int ok = request(packet, what, expected, answer, reason);
        stream_->set_timeout(timing_.answer_timeout);
        return ok;
    }

    int find_device(Device& device, std::string& reason);
    int open_link(const Device& device, std::string& reason);

    Transport& transport_;
    const bool peer_;
    const BeamReport& report_;
    const std::atomic<bool>& cancel_;
    const BeamTiming& timing_;
    std::unique_ptr<Stream> stream_;
    std::uint8_t refused_ = 0;  // the code of an answer that was not the one expected
};

int Sender::find_device(Device& device, std::string& reason) {
    std::vector<Device> devices;
    // A failed listing ends the search at once; an empty list is tried again. There is no pause
    // after the last try, so 10 tries make at most 9 pauses. A cancel returns 0 with an empty
    // reason, which `failed()` turns into CANCELLED.
    for (int attempt = 1; attempt <= timing_.search_tries; ++attempt) {
        LinkFailure why;
        if (!transport_.list_devices(devices, why)) {
            reason = why.text;
            return 0;
        }
        if (!devices.empty()) {
            device = devices.front();
            return 1;
        }
        if (attempt < timing_.search_tries && !pause(timing_.search_pause)) return 0;
        if (cancel_) return 0;
    }
    reason = "no device in range";
    return 0;
}

int Sender::open_link(const Device& device, std::string& reason) {
    std::string service = PEER_SERVICE;
    // For an OBEX device, the service comes from the selector held in the device's directory; a
    // peer always uses `PEER_SERVICE`.
    if (!peer_) {
        int selector = 0;
        LinkFailure why;
        if (!transport_.query_directory(device, OBEX_CLASS, OBEX_SELECTOR_ATTRIBUTE, selector, why)) {
            reason = why.text;
            return 0;
        }
        service = selector_service(selector);
    }
    const int wait = peer_ ? timing_.peer_connect_pause : timing_.obex_connect_pause;
    LinkFailure why;
    for (int attempt = 1; attempt <= timing_.connect_tries; ++attempt) {
        // The cancel flag is passed along so that an attempt still under way can stop early. `why`
        // keeps the last attempt's failure for the reason line.
        stream_ = transport_.connect(device, service, timing_.connect_timeout, &cancel_, why);
        if (stream_) {
            stream_->set_timeout(timing_.answer_timeout);
            return 1;
        }
        if (cancel_) return 0;
        if (attempt < timing_.connect_tries && !pause(wait)) return 0;
    }
    reason = why.text.empty() ? "cannot connect to " + device.label() : why.text;
    return 0;
}

BeamOutcome Sender::run(const std::string& path) {
    status(BEAM_PREPARING);
    if (!pause(timing_.start_delay)) return cancelled();

    status(BEAM_SEARCHING);
    std::string reason;
    Device device;
    if (!find_device(device, reason)) return failed(reason);

    if (peer_) status(BEAM_CONNECTING);
    if (!open_link(device, reason)) return failed(reason);
    if (peer_) status(BEAM_SENDING);

    Bytes answer;
    // Only a peer's CONNECT carries the marker; an OBEX device gets flags 0x00.
    if (!request(obex_connect_request(peer_ ? PEER_MARKER : 0x00), "CONNECT", OBEX_SUCCESS, answer, reason))
        return failed(reason);
    // The marker comes back at offset 4 of the answer, and the size check guards that index. This
    // path bypasses `failed()`, so it closes the link itself.
    if (peer_ && (answer.size() < 5 || answer[4] != PEER_MARKER)) {
        stream_->close();
        if (cancel_) return cancelled();
        status(BEAM_NOT_A_PEER);
        return {BeamResult::NOT_A_PEER, device.label() + " answered CONNECT without the program's marker"};
    }
    // Bodies as large as the receiver takes, never more than 10240 bytes.
    std::size_t body_size = OBEX_BODY_SIZE;
    ObexPacket packet;
    ObexConnectInfo info;
    // If the answer cannot be parsed, bodies stay at `OBEX_BODY_SIZE`. Otherwise an announced
    // 10246 leaves 10240. Raising the announcement to `OBEX_MIN_MAX_PACKET` keeps a tiny value
    // from wrapping the subtraction below zero.
    if (obex_parse(answer.data(), answer.size(), packet) && obex_connect_info(packet, info)) {
        const std::size_t largest = std::max(info.max_packet, OBEX_MIN_MAX_PACKET);
        body_size = std::min(body_size, largest - OBEX_HEAD_SIZE - OBEX_HEADER_HEAD_SIZE);
    }

    std::error_code error;
    const std::filesystem::path file_path(path);
    // The size is taken after CONNECT and goes into a peer's name. Only an OBEX send shows a box
    // for a missing file.
    const bool regular = std::filesystem::is_regular_file(file_path, error);
    const auto size = regular ? std::filesystem::file_size(file_path, error) : 0;
    if (!regular || error) {
        if (!peer_ && report_.message) report_.message(BEAM_ERROR_CAPTION, BEAM_FILE_NOT_AVAILABLE);
        return failed("no file " + path);
    }

    const Bytes name = obex_put_name(beam_name(path, peer_, static_cast<long long>(size)));
    // The name must fit in one packet no larger than the largest body packet.
    if (name.empty() || name.size() > body_size + OBEX_HEAD_SIZE + OBEX_HEADER_HEAD_SIZE)
        return failed("the file's name is too long to send");
    // An empty file is complete with its name.
    if (!(size == 0 ? last_request(name, "the name", OBEX_CONTINUE, answer, reason)
                    : request(name, "the name", OBEX_CONTINUE, answer, reason)))
        return failed(reason);

    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (report_.message) report_.message(BEAM_ERROR_CAPTION, BEAM_FILE_NOT_OPENED);
        return failed("cannot open " + path);
    }
    if (!peer_) status(BEAM_SENDING);

    Bytes chunk(body_size);
    std::uintmax_t sent = 0;
    for (;;) {
        if (cancel_) return cancelled();
        // A short read without an error means the end of the file. A whole body that brings the
        // count to the announced size completes the file, so it waits as long as the person takes.
        const std::size_t n = std::fread(chunk.data(), 1, body_size, file.get());
        if (n < body_size && std::ferror(file.get())) return failed("cannot read " + path);
        if (n == body_size) {
            sent += n;
            const Bytes put = obex_put_body(chunk.data(), n, false);
            if (!(sent == size ? last_request(put, "a PUT with data", OBEX_CONTINUE, answer, reason)
                               : request(put, "a PUT with data", OBEX_CONTINUE, answer, reason)))
                return failed(reason);
            continue;
        }
        // The file has ended. A peer counts the bytes and takes nothing
        // after a whole body; an OBEX device needs the final PUT.
        if (n > 0 || !peer_) {
            if (!last_request(obex_put_body(chunk.data(), n, true), "the final PUT", OBEX_SUCCESS, answer, reason))
                return failed(reason);
        }
        break;
    }
    // The file is closed before DISCONNECT, so it is not held open while waiting for the last
    // answer.
    file.reset();

    if (!request(obex_disconnect_request(), "DISCONNECT", OBEX_SUCCESS, answer, reason)) return failed(reason);
    stream_->close();
    // A cancel raised during the last exchange still ends as CANCELLED, not DONE.
    if (cancel_) return cancelled();
    status(BEAM_DONE);
    return {BeamResult::DONE, ""};
}

}  // namespace

std::string beam_name(const std::string& path, bool peer, long long size) {
    // Splits only at '/': "/data/DNVMst.pdb" sent to a peer with size 812 becomes
    // "DNVMst.pdb@812".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (peer) name += "@" + std::to_string(size);
    return name;
}

BeamOutcome beam_to_peer(Transport& transport, const std::string& path, const BeamReport& report,
                         const std::atomic<bool>& cancel, const BeamTiming& timing) {
    return Sender(transport, true, report, cancel, timing).run(path);
}

BeamOutcome beam_to_obex(Transport& transport, const std::string& path, const BeamReport& report,
                         const std::atomic<bool>& cancel, const BeamTiming& timing) {
    return Sender(transport, false, report, cancel, timing).run(path);
}

}  // namespace dnv
