#include "ir/beam_receive.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ir/obex_packet.h"

namespace dnv {
namespace {

// The name of a Name header as UTF-16 code units, without its terminating
// zero unit. false when its size is odd.
bool name_units(const ObexHeader& header, std::u16string& out) {
    if (header.size % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < header.size; i += 2)
        out.push_back(static_cast<char16_t>((header.value[i] << 8) | header.value[i + 1]));
    if (!out.empty() && out.back() == u'\0') out.pop_back();
    return true;
}

// One connection's exchange.
class Receiver {
public:
    Receiver(Stream& stream, const ReceiveReport& report, const std::atomic<bool>& cancel)
        : stream_(stream), report_(report), cancel_(cancel) {}

    TransferOutcome run();

private:
    void status(const std::string& text) {
        if (report_.status) report_.status(text);
    }

    // Ends the transfer without storing anything.
    TransferOutcome failed(const std::string& reason) {
        received_file_discard(file_);
        stream_.close();
        if (cancel_) return {TransferResult::CANCELLED, kind(), ReceiveOutcome::NOTHING, 0, "cancelled"};
        status(RECEIVE_STATUS_FAILED);
        return {TransferResult::FAILED, kind(), ReceiveOutcome::NOTHING, 0, reason};
    }

    // Answers, then ends the transfer.
    TransferOutcome refuse(std::uint8_t code, const std::string& reason) {
        answer(obex_answer(code));
        return failed(reason);
    }

    ReceivedKind kind() const { return file_.name.kind; }

    std::string link_trouble(const std::string& doing) const {
        const LinkFailure& f = stream_.failure();
        if (f.error == LinkError::CLOSED) return "the sender closed the link " + doing;
        if (f.error == LinkError::TIMED_OUT) return "the sender fell silent " + doing;
        return f.text + " " + doing;
    }

    bool receive_exactly(std::uint8_t* data, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            const long n = stream_.receive(data + got, size - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads one packet, framed by its own length, into packet_. 1, or 0 with
    // `reason` filled.
    int read_packet(const std::string& doing, std::string& reason) {
        buffer_.assign(OBEX_HEAD_SIZE, 0);
        if (!receive_exactly(buffer_.data(), OBEX_HEAD_SIZE)) {
            reason = link_trouble(doing);
            return 0;
        }
        const std::size_t length = obex_stated_length(buffer_.data());
        if (length < OBEX_HEAD_SIZE || length > RECEIVE_MAX_PACKET) {
            reason = "the sender sent a packet of " + std::to_string(length) + " bytes " + doing;
            return 0;
        }
        buffer_.resize(length);
        if (!receive_exactly(buffer_.data() + OBEX_HEAD_SIZE, length - OBEX_HEAD_SIZE)) {
            reason = link_trouble(doing);
            return 0;
        }
        return obex_parse(buffer_.data(), buffer_.size(), packet_);
    }

    bool answer(const Bytes& bytes) { return stream_.send(bytes.data(), bytes.size()) == 1; }

    // Stores and answers a PUT of the object: its name first, then its
    // bodies. false when the transfer ends here (`ending` says how).
    bool put(TransferOutcome& ending);

    Stream& stream_;
    const ReceiveReport& report_;
    const std::atomic<bool>& cancel_;
    ReceivedFile file_;
    bool complete_ = false;  // the final PUT has come
    Bytes buffer_;
    ObexPacket packet_;
};

bool Receiver::put(TransferOutcome& ending) {
    const auto end = [&](const TransferOutcome& how) {
        ending = how;
        return false;
    };
    std::vector<ObexHeader> headers;
    if (!obex_headers(packet_, OBEX_HEAD_SIZE, headers)) return end(refuse(OBEX_BAD_REQUEST, "a malformed PUT came"));
    if (complete_) return end(refuse(OBEX_BAD_REQUEST, "a second file came in one connection"));
    if (file_.temp_path.empty()) {
        const ObexHeader* name = obex_find_header(headers, OBEX_HEADER_NAME);
        if (!name) return end(refuse(OBEX_FORBIDDEN, "the file came without a name"));
        std::u16string units;
        ReceivedName parsed;
        if (!name_units(*name, units) || !parse_received_name(units, parsed)) {
            std::string shown;
            obex_decode_text(*name, shown);
            return end(refuse(OBEX_FORBIDDEN, "refused the file \"" + shown + "\""));
        }
        if (!received_file_begin(file_, parsed))
            return end(refuse(OBEX_INTERNAL_ERROR, "the temporary file could not be made in the data folder"));
    }
    for (const ObexHeader& h : headers) {
        if (h.id != OBEX_HEADER_BODY && h.id != OBEX_HEADER_END_OF_BODY) continue;
        if (!received_file_write(file_, h.value, h.size))
            return end(refuse(OBEX_FORBIDDEN, file_.written + static_cast<long long>(h.size) > file_.name.expected_size
                                              ? "more bytes came than the name announced"
                                              : "the temporary file could not be written"));
    }
    const bool final = packet_.code == OBEX_PUT_FINAL;
    if (final) {
        received_file_close(file_);
        complete_ = true;
    }
    if (!answer(obex_answer(final ? OBEX_SUCCESS : OBEX_CONTINUE))) return end(failed(link_trouble("answering a PUT")));
    return true;
}

TransferOutcome Receiver::run() {
    status(RECEIVE_STATUS_RECEIVING);
    std::string reason;
    if (!read_packet("before CONNECT", reason)) return failed(reason);
    ObexConnectInfo info;
    if (packet_.code != OBEX_CONNECT || !obex_connect_info(packet_, info))
        return failed("the first packet was not CONNECT");
    if (info.flags != PEER_MARKER) return failed("the sender does not run Dosanova (no marker in CONNECT)");
    if (!answer(obex_connect_answer(PEER_MARKER, RECEIVE_MAX_PACKET))) return failed(link_trouble("answering CONNECT"));

    for (;;) {
        if (!read_packet("in the middle of the transfer", reason)) return failed(reason);
        if (packet_.code == OBEX_PUT || packet_.code == OBEX_PUT_FINAL) {
            TransferOutcome ending;
            if (!put(ending)) return ending;
            continue;
        }
        if (packet_.code == OBEX_DISCONNECT) {
            answer(obex_answer(OBEX_SUCCESS));  // the sender's last packet: a lost answer changes nothing here
            break;
        }
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", packet_.code);
        return refuse(OBEX_BAD_REQUEST, std::string("the sender sent a request ") + code);
    }
    stream_.close();
    if (file_.temp_path.empty()) return failed("no file came");

    const ReceivedKind received = kind();
    if (received != ReceivedKind::LOG) status(RECEIVE_STATUS_UPDATING);
    TransferOutcome out;
    out.kind = received;
    out.outcome = received_file_process(file_, report_.replace_log, &out.added);
    const std::string shown = receive_outcome_status(out.outcome);
    if (!shown.empty()) status(shown);
    if (receive_outcome_failed(out.outcome)) {
        out.result = TransferResult::FAILED;
        out.reason = out.outcome == ReceiveOutcome::INCOMPLETE     ? "the file came incomplete"
                     : out.outcome == ReceiveOutcome::NOT_RECORDS ? "what came is not what its name says"
                                                                   : "the data folder could not be written";
    } else {
        out.result = TransferResult::RECEIVED;
    }
    return out;
}

}  // namespace

TransferOutcome receive_transfer(Stream& stream, const ReceiveReport& report, const std::atomic<bool>& cancel,
                                 const ReceiveTiming& timing) {
    stream.set_cancel(&cancel);
    stream.set_timeout(timing.packet_timeout);
    Receiver receiver(stream, report, cancel);
    return receiver.run();
}

std::string receive_server_error_text(const LinkFailure& failure) {
    const std::string step = failure.step.empty() ? "listen" : failure.step;
    return step + " failed. Error: " + std::to_string(failure.code);
}

int receive_server(Transport& transport, const ReceiveServerHooks& hooks, const std::atomic<bool>& stop, bool once) {
    const auto report = [&](const LinkFailure& failure, bool listening) {
        if (hooks.failed) hooks.failed(failure, listening);
        if (hooks.error) hooks.error(RECEIVE_ERROR_CAPTION, receive_server_error_text(failure));
    };
    LinkFailure why;
    std::unique_ptr<Listener> listener = transport.listen(PEER_SERVICE, 2, why);
    if (!listener) {
        report(why, false);
        return 0;
    }
    if (hooks.listening) hooks.listening(listener->port());
    while (!stop) {
        std::unique_ptr<Stream> stream = listener->accept(&stop);
        if (!stream) {
            if (stop || listener->failure().error == LinkError::CANCELLED) break;
            report(listener->failure(), true);
            listener->close();
            return 0;
        }
        if (hooks.serve)
            hooks.serve(std::move(stream));
        else
            stream->close();
        if (once) break;
    }
    listener->close();
    return 1;
}

}  // namespace dnv
