// The link between two devices that beam files to each other: an interface
// with what the sender and the receive server need of it.
//
//   - list the devices in range;
//   - ask a device's service directory for an attribute of a class (the
//     port of its OBEX service);
//   - connect a stream to a named service of a device;
//   - send on, receive from and close a stream;
//   - listen on a named service and accept connections.
//
// Service names: "IRDNVServer" is the program-to-program receive service;
// "LSAP-SEL<n>" is the service at selector <n> that the directory answered.
//
// Every call blocks; the callers run them on a worker thread. A call that
// can wait (connect, send, receive, accept) watches a cancel flag that
// another thread may raise at any time: it then returns within a fraction
// of a second with LinkError::CANCELLED. A stream, a listener and a transport
// are used by one thread at a time; only the cancel flag crosses threads.
//
// platform/transport_tcp.h implements it over TCP.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dnv {

using CancelFlag = std::atomic<bool>;

// The program-to-program receive service.
constexpr const char* PEER_SERVICE = "IRDNVServer";
// The directory entry that holds a device's OBEX selector.
constexpr const char* OBEX_CLASS = "OBEX";
constexpr const char* OBEX_SELECTOR_ATTRIBUTE = "IrDA:TinyTP:LsapSel";
// "LSAP-SEL" + the selector: the service found in the directory.
constexpr const char* SELECTOR_SERVICE_PREFIX = "LSAP-SEL";

// A device in range.
struct Device {
    std::string host;
    int port = 0;  // 0: each service at its usual port
    // "host" or "host:port", for messages.
    std::string label() const;
};

enum class LinkError {
    NONE,
    CANCELLED,  // the cancel flag was raised
    TIMED_OUT,  // no progress within the time allowed
    CLOSED,     // the other side closed the stream
    FAILED,     // the operating system refused (step and code say what)
};

// What went wrong with the last operation: which step ("socket", "bind",
// "listen", "accept", "connect", "send", "recv", "resolve", "service"), the
// operating system's error code (0 when none) and a sentence for people.
struct LinkFailure {
    LinkError error = LinkError::NONE;
    std::string step;
    int code = 0;
    std::string text;
};

// One connected byte stream.
class Stream {
public:
    virtual ~Stream() = default;
    // Sends all `size` bytes. 1 when they were all handed to the link; 0 on
    // failure, cancel or timeout (failure() says which).
    virtual int send(const std::uint8_t* data, std::size_t size) = 0;
    // Receives at least one and at most `max` bytes: their count; 0 when
    // the other side has closed the stream; -1 on failure, cancel or
    // timeout (failure() says which).
    virtual long receive(std::uint8_t* data, std::size_t max) = 0;
    // Closes the stream; later sends and receives fail. Safe to repeat.
    virtual void close() = 0;
    // The flag that stops this stream's waits (null: none).
    virtual void set_cancel(const CancelFlag* cancel) = 0;
    // How long one send or receive may wait for progress, in milliseconds;
    // negative: as long as it takes (the default).
    virtual void set_timeout(int milliseconds) = 0;
    virtual const LinkFailure& failure() const = 0;
    // The other side, for messages.
    virtual std::string peer_label() const = 0;
};

// A service listening for connections.
class Listener {
public:
    virtual ~Listener() = default;
    // Waits for the next connection: the stream, or null on failure or
    // cancel (failure() says which). The stream has no cancel flag and no
    // timeout of its own yet.
    virtual std::unique_ptr<Stream> accept(const CancelFlag* cancel) = 0;
    // The port it listens on (a port chosen by the system when asked for 0).
    virtual int port() const = 0;
    virtual void close() = 0;
    virtual const LinkFailure& failure() const = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // The devices in range, nearest first. 1 when the search worked (the
    // list may be empty); 0 when it failed.
    virtual int list_devices(std::vector<Device>& out, LinkFailure& why) = 0;
    // The integer that a device's directory holds for `attribute` of
    // `class_name`. 1 when found; 0 when the device has no such entry or
    // cannot be asked.
    virtual int query_directory(const Device& device, const std::string& class_name,
                                const std::string& attribute, int& value, LinkFailure& why) = 0;
    // A stream to a named service of a device, or null (why says what went
    // wrong). Gives up after `timeout_ms` (negative: the system's own
    // limit) or when `cancel` is raised; the stream keeps `cancel`.
    virtual std::unique_ptr<Stream> connect(const Device& device, const std::string& service, int timeout_ms,
                                            const CancelFlag* cancel, LinkFailure& why) = 0;
    // Listens on a named service of this device, `backlog` connections
    // waiting at most, or null (why says what went wrong).
    virtual std::unique_ptr<Listener> listen(const std::string& service, int backlog, LinkFailure& why) = 0;
};

// "LSAP-SEL" + n.
std::string selector_service(int selector);
// The selector of an "LSAP-SEL<n>" service name, 1 to 65535. 1 when the
// name is one; 0 otherwise.
int selector_of_service(const std::string& service, int& selector);

}  // namespace dnv
