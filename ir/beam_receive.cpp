#include "ir/beam_receive.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ir/obex_packet.h"
#include "ir/received_words.h"

namespace dnv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a server with every connection taken looks at its stop flag.
constexpr auto SLOT_POLL = std::chrono::milliseconds(50);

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

// "127.0.0.1" of "127.0.0.1:40312", "::1" of "[::1]:40312"; empty for "?".
std::string host_of(const std::string& label) {
    if (label.empty() || label == "?") return "";
    if (label.front() == '[') {
        const size_t close = label.find(']');
        return close == std::string::npos ? label : label.substr(1, close - 1);
    }
    const size_t colon = label.rfind(':');
    return colon == std::string::npos ? label : label.substr(0, colon);
}

std::string seconds(int milliseconds) { return std::to_string((milliseconds + 999) / 1000) + " s"; }

// The answer that refuses a file whose check or merge ended so.
std::uint8_t refusal_code(ReceiveOutcome outcome) {
    switch (outcome) {
        case ReceiveOutcome::TOO_MANY: return OBEX_ENTITY_TOO_LARGE;
        case ReceiveOutcome::WRITE_FAILED: return OBEX_INTERNAL_ERROR;
        default: return OBEX_BAD_REQUEST;
    }
}

std::string refusal_reason(ReceiveOutcome outcome) {
    switch (outcome) {
        case ReceiveOutcome::INCOMPLETE: return "the file came incomplete";
        case ReceiveOutcome::NOT_RECORDS: return "what came is not what its name says";
        case ReceiveOutcome::TOO_MANY:
            return "adding the items would take the medications and to-dos past " +
                   std::to_string(RECEIVED_ITEMS_LIMIT);
        default: return "the data folder could not be written";
    }
}

}  // namespace

// One connection's exchange: the opening, then the rest.
class Receiver {
public:
    Receiver(Stream& stream, const ReceiveTiming& timing)
        : stream_(stream),
          timing_(timing),
          deadline_(SteadyClock::now() + std::chrono::milliseconds(timing.deadline_ms)),
          from_(host_of(stream.peer_label())) {}
    ~Receiver() {
        received_file_discard(file_);
        stream_.close();
    }

    bool open(const std::atomic<bool>& cancel, TransferOutcome& ending);
    TransferOutcome finish(const ReceiveReport& report, const std::atomic<bool>& cancel);

    ReceivedKind kind() const { return kind_; }
    const std::string& from() const { return from_; }

private:
    void status(const std::string& text) {
        if (report_ && report_->status) report_->status(text);
    }

    // Ends the connection without storing anything; the status "Failed" (or
    // the outcome's own) once the transfer has begun.
    TransferOutcome failed(const std::string& reason, ReceiveOutcome outcome = ReceiveOutcome::NOTHING) {
        received_file_discard(file_);
        stream_.close();
        if (cancel_ && *cancel_) return {TransferResult::CANCELLED, kind_, ReceiveOutcome::NOTHING, 0, "cancelled"};
        const std::string shown = receive_outcome_status(outcome);
        status(shown.empty() ? std::string(RECEIVE_STATUS_FAILED) : shown);
        return {TransferResult::FAILED, kind_, outcome, 0, reason};
    }

    // Answers, then ends the connection.
    TransferOutcome refuse(std::uint8_t code, const std::string& reason,
                           ReceiveOutcome outcome = ReceiveOutcome::NOTHING) {
        answer(obex_answer(code));
        return failed(reason, outcome);
    }

    // How long the next wait on the link may last: the idle limit, or what
    // is left of the transfer's time when that is less; 0 when it is up.
    // Notes which of the two limits the wait.
    int wait_limit() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now()).count();
        deadline_limits_ = left < timing_.idle_ms;
        out_of_time_ = left <= 0;
        if (out_of_time_) return 0;
        return static_cast<int>(std::min<long long>(left, timing_.idle_ms));
    }

    std::string link_trouble(const std::string& doing) const {
        const LinkFailure& f = stream_.failure();
        if (out_of_time_ || (deadline_limits_ && f.error == LinkError::TIMED_OUT))
            return "the transfer took longer than " + seconds(timing_.deadline_ms) + " " + doing;
        if (f.error == LinkError::CLOSED) return "the sender closed the link " + doing;
        if (f.error == LinkError::TIMED_OUT) return "the sender sent nothing for " + seconds(timing_.idle_ms) + " " + doing;
        return f.text + " " + doing;
    }

    bool receive_exactly(std::uint8_t* data, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            const int limit = wait_limit();
            if (limit <= 0) return false;
            stream_.set_timeout(limit);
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

    bool answer(const Bytes& bytes) {
        const int limit = wait_limit();
        if (limit <= 0) return false;
        stream_.set_timeout(limit);
        return stream_.send(bytes.data(), bytes.size()) == 1;
    }

    // Takes the first PUT's name: false when the connection ends here.
    bool take_name(TransferOutcome& ending);
    // Stores and answers the bodies of the PUT in packet_; checks the file
    // and asks the person once its last byte has come. false when the
    // connection ends here (`ending` says how).
    bool take_bodies(TransferOutcome& ending);
    // The file has come whole: checked, then the person asked. false when
    // the connection ends here.
    bool judge(TransferOutcome& ending);
    // DISCONNECT after an accepted file: the merge, and its answer.
    TransferOutcome merge();

    Stream& stream_;
    const ReceiveTiming timing_;
    SteadyClock::time_point deadline_;
    bool deadline_limits_ = false;  // the last wait was cut short by the deadline, not the idle limit
    bool out_of_time_ = false;      // the deadline had passed when the last wait was to begin
    const std::string from_;
    const ReceiveReport* report_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    ReceivedKind kind_ = ReceivedKind::NONE;
    ReceivedFile file_;
    bool opened_ = false;    // the opening began a transfer
    bool judged_ = false;    // the file came whole and the person said yes
    bool complete_ = false;  // the final PUT has come
    Bytes buffer_;
    ObexPacket packet_;
};

bool Receiver::take_name(TransferOutcome& ending) {
    const auto end = [&](const TransferOutcome& how) {
        ending = how;
        return false;
    };
    std::vector<ObexHeader> headers;
    if (!obex_headers(packet_, OBEX_HEAD_SIZE, headers)) return end(refuse(OBEX_BAD_REQUEST, "a malformed PUT came"));
    const ObexHeader* name = obex_find_header(headers, OBEX_HEADER_NAME);
    if (!name) return end(refuse(OBEX_FORBIDDEN, "the file came without a name"));
    std::u16string units;
    ReceivedName parsed;
    if (!name_units(*name, units) || !parse_received_name(units, parsed)) {
        std::string decoded;
        obex_decode_text(*name, decoded);
        return end(refuse(OBEX_FORBIDDEN, "refused the file \"" + shown_text(decoded) + "\""));
    }
    if (!received_file_begin(file_, parsed))
        return end(refuse(OBEX_INTERNAL_ERROR, "the temporary file could not be made in the data folder"));
    kind_ = parsed.kind;
    file_.offer.from = from_;
    return true;
}

bool Receiver::take_bodies(TransferOutcome& ending) {
    const auto end = [&](const TransferOutcome& how) {
        ending = how;
        return false;
    };
    std::vector<ObexHeader> headers;
    if (!obex_headers(packet_, OBEX_HEAD_SIZE, headers)) return end(refuse(OBEX_BAD_REQUEST, "a malformed PUT came"));
    if (complete_) return end(refuse(OBEX_BAD_REQUEST, "a second file came in one connection"));
    for (const ObexHeader& h : headers) {
        if (h.id != OBEX_HEADER_BODY && h.id != OBEX_HEADER_END_OF_BODY) continue;
        if (h.size == 0) continue;
        if (judged_ || !received_file_write(file_, h.value, h.size))
            return end(refuse(OBEX_FORBIDDEN, judged_ || file_.written + static_cast<long long>(h.size) >
                                                               file_.name.expected_size
                                                  ? "more bytes came than the name announced"
                                                  : "the temporary file could not be written"));
    }
    const bool final = packet_.code == OBEX_PUT_FINAL;
    if (final) complete_ = true;
    if (!judged_ && final && !received_file_complete(file_))
        return end(refuse(OBEX_BAD_REQUEST, refusal_reason(ReceiveOutcome::INCOMPLETE), ReceiveOutcome::INCOMPLETE));
    if (!judged_ && received_file_complete(file_) && !judge(ending)) return false;
    if (!answer(obex_answer(final ? OBEX_SUCCESS : OBEX_CONTINUE))) return end(failed(link_trouble("answering a PUT")));
    return true;
}

bool Receiver::judge(TransferOutcome& ending) {
    const ReceiveOutcome checked = received_file_check(file_);
    if (checked != ReceiveOutcome::CHECKED) {
        ending = refuse(refusal_code(checked), refusal_reason(checked), checked);
        return false;
    }
    bool yes = true;
    if (received_offer_asks(file_.offer)) {
        // The time the person takes is not the sender's.
        const auto asked = SteadyClock::now();
        if (kind_ == ReceivedKind::LOG)
            yes = report_ && report_->replace_log && report_->replace_log();
        else
            yes = report_ && report_->add_items && report_->add_items(file_.offer);
        deadline_ += SteadyClock::now() - asked;
    }
    if (*cancel_) {
        ending = failed("cancelled");
        return false;
    }
    if (!yes) {
        const ReceiveOutcome declined = received_file_decline(file_);
        answer(obex_answer(OBEX_FORBIDDEN));  // the sender is told; a lost answer changes nothing here
        stream_.close();
        ending = {TransferResult::RECEIVED, kind_, declined, 0, ""};
        return false;
    }
    judged_ = true;
    return true;
}

TransferOutcome Receiver::merge() {
    if (kind_ != ReceivedKind::LOG) status(RECEIVE_STATUS_UPDATING);
    TransferOutcome out;
    out.kind = kind_;
    out.outcome = received_file_apply(file_, &out.added);
    const bool done = !receive_outcome_failed(out.outcome);
    // The sender's last packet: a lost answer changes nothing here.
    answer(obex_answer(done ? OBEX_SUCCESS : refusal_code(out.outcome)));
    stream_.close();
    const std::string shown = receive_outcome_status(out.outcome);
    if (!shown.empty()) status(shown);
    out.result = done ? TransferResult::RECEIVED : TransferResult::FAILED;
    if (!done) out.reason = refusal_reason(out.outcome);
    return out;
}

bool Receiver::open(const std::atomic<bool>& cancel, TransferOutcome& ending) {
    cancel_ = &cancel;
    stream_.set_cancel(&cancel);
    std::string reason;
    if (!read_packet("before CONNECT", reason)) {
        ending = failed(reason);
        return false;
    }
    ObexConnectInfo info;
    if (packet_.code != OBEX_CONNECT || !obex_connect_info(packet_, info)) {
        ending = failed("the first packet was not CONNECT");
        return false;
    }
    if (info.flags != PEER_MARKER) {
        ending = failed("the sender does not run Dosanova (no marker in CONNECT)");
        return false;
    }
    if (!answer(obex_connect_answer(PEER_MARKER, RECEIVE_MAX_PACKET))) {
        ending = failed(link_trouble("answering CONNECT"));
        return false;
    }
    if (!read_packet("before the name", reason)) {
        ending = failed(reason);
        return false;
    }
    if (packet_.code == OBEX_PUT || packet_.code == OBEX_PUT_FINAL) {
        if (!take_name(ending)) return false;
        opened_ = true;
        return true;
    }
    if (packet_.code == OBEX_DISCONNECT) {
        answer(obex_answer(OBEX_SUCCESS));  // the sender's last packet: a lost answer changes nothing here
        ending = failed("no file came");
        return false;
    }
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", packet_.code);
    ending = refuse(OBEX_BAD_REQUEST, std::string("the sender sent a request ") + code);
    return false;
}

TransferOutcome Receiver::finish(const ReceiveReport& report, const std::atomic<bool>& cancel) {
    report_ = &report;
    cancel_ = &cancel;
    stream_.set_cancel(&cancel);
    if (!opened_) return failed("no transfer began");
    status(RECEIVE_STATUS_RECEIVING);
    if (cancel) return failed("cancelled");
    TransferOutcome ending;
    // The first PUT, whose name the opening took.
    if (!take_bodies(ending)) return ending;
    std::string reason;
    for (;;) {
        if (!read_packet("in the middle of the transfer", reason)) return failed(reason);
        if (packet_.code == OBEX_PUT || packet_.code == OBEX_PUT_FINAL) {
            if (!take_bodies(ending)) return ending;
            continue;
        }
        if (packet_.code == OBEX_DISCONNECT) break;
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", packet_.code);
        return refuse(OBEX_BAD_REQUEST, std::string("the sender sent a request ") + code);
    }
    if (!judged_) {
        answer(obex_answer(OBEX_SUCCESS));  // the sender's last packet: a lost answer changes nothing here
        return failed("the sender ended before the whole file came");
    }
    return merge();
}

IncomingTransfer::IncomingTransfer(std::unique_ptr<Stream> stream, const ReceiveTiming& timing)
    : owned_(std::move(stream)), receiver_(std::make_unique<Receiver>(*owned_, timing)) {}

IncomingTransfer::IncomingTransfer(Stream& stream, const ReceiveTiming& timing)
    : receiver_(std::make_unique<Receiver>(stream, timing)) {}

IncomingTransfer::~IncomingTransfer() = default;

bool IncomingTransfer::open(const std::atomic<bool>& cancel, TransferOutcome& ending) {
    return receiver_->open(cancel, ending);
}

TransferOutcome IncomingTransfer::finish(const ReceiveReport& report, const std::atomic<bool>& cancel) {
    return receiver_->finish(report, cancel);
}

ReceivedKind IncomingTransfer::kind() const { return receiver_->kind(); }

const std::string& IncomingTransfer::from() const { return receiver_->from(); }

TransferOutcome receive_transfer(Stream& stream, const ReceiveReport& report, const std::atomic<bool>& cancel,
                                 const ReceiveTiming& timing) {
    IncomingTransfer transfer(stream, timing);
    TransferOutcome ending;
    if (!transfer.open(cancel, ending)) return ending;
    return transfer.finish(report, cancel);
}

std::string receive_server_error_text(const LinkFailure& failure) {
    const std::string step = failure.step.empty() ? "listen" : failure.step;
    return step + " failed. Error: " + std::to_string(failure.code);
}

int receive_server(Transport& transport, const ReceiveServerHooks& hooks, std::atomic<bool>& stop, bool once,
                   const ReceiveTiming& timing) {
    const auto report = [&](const LinkFailure& failure, bool listening) {
        if (hooks.failed) hooks.failed(failure, listening);
        if (hooks.error) hooks.error(RECEIVE_ERROR_CAPTION, receive_server_error_text(failure));
    };
    LinkFailure why;
    std::unique_ptr<Listener> listener = transport.listen(PEER_SERVICE, RECEIVE_CONNECTIONS, why);
    if (!listener) {
        report(why, false);
        return 0;
    }
    if (hooks.listening) hooks.listening(listener->port());

    // The connections being served, each on a thread of its own.
    struct Served {
        std::thread thread;
        bool ended = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Served> served;
    int under_way = 0;
    // Joins the threads whose connections have ended.
    const auto join_ended = [&] {
        std::list<Served> ended;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto it = served.begin(); it != served.end();) {
                const auto next = std::next(it);
                if (it->ended) ended.splice(ended.end(), served, it);
                it = next;
            }
        }
        for (Served& s : ended) s.thread.join();
    };

    int result = 1;
    while (!stop) {
        join_ended();
        {
            // Every connection taken: the next waits in the listening queue.
            std::unique_lock<std::mutex> lock(mutex);
            while (!stop && under_way >= RECEIVE_CONNECTIONS) changed.wait_for(lock, SLOT_POLL);
        }
        if (stop) break;
        std::unique_ptr<Stream> stream = listener->accept(&stop);
        if (!stream) {
            if (stop || listener->failure().error == LinkError::CANCELLED) break;
            report(listener->failure(), true);
            result = 0;
            break;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ++under_way;
        Served* one = &served.emplace_back();  // a list's element stays where it is
        one->thread = std::thread([&, one, stream = std::move(stream)]() mutable {
            {
                IncomingTransfer transfer(std::move(stream), timing);
                TransferOutcome ending;
                if (transfer.open(stop, ending)) {
                    if (hooks.serve) hooks.serve(transfer);
                } else if (hooks.turned_away) {
                    hooks.turned_away(transfer, ending);
                }
            }
            if (once) stop = true;
            {
                const std::lock_guard<std::mutex> hold(mutex);
                one->ended = true;
                --under_way;
            }
            changed.notify_all();
        });
    }
    listener->close();
    // The connections under way end by themselves (their openings stop
    // with `stop`; a transfer's rest ends as its server lets it).
    for (Served& s : served) s.thread.join();
    return result;
}

}  // namespace dnv
