// The beaming link over TCP, for machines without infrared.
//
//   devices in range   the `peers` setting, in its order: "host",
//                      "host:port" or "[IPv6]:port"; listed, never probed
//                      (a probe would use up a one-transfer server)
//   directory          class "OBEX", attribute "IrDA:TinyTP:LsapSel"
//                      answers the device's port, else `obex_port` (650)
//   "IRDNVServer"      the device's port, else `peer_port` (6650)
//   "LSAP-SEL<n>"      port n
//   listening          on `listen_address` (127.0.0.1): "IRDNVServer" at
//                      `peer_port` (0: a port the system picks),
//                      "LSAP-SEL<n>" at n
//
// So a device given with a port answers every service at that port: a
// peer "127.0.0.1:7000" is reached there whether a file goes to its OBEX
// service or to its receive server, which lets two copies of the program
// share one machine.
//
// A listen the system refuses says why in its failure (listen_refusal):
// the port held by another program, a port below 1024 without the right to
// it, an address that is not this machine's or names no host.
//
// Sockets are non-blocking underneath; every wait is a poll of at most
// 50 ms at a time, after which the cancel flag and the time limit are
// looked at again. Nothing is sent with SIGPIPE; Nagle's delay is off,
// since OBEX sends small requests and waits for each answer.
#pragma once

#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/transport.h"

namespace dnv {

// One entry of `peers`. 1 when it is "host", "host:port" or "[v6]:port"
// with a port of 1 to 65535 (a bare IPv6 address is a host); 0 otherwise.
int parse_peer(const std::string& text, Device& out);

// Why listening failed, in the terms a person can act on.
enum class ListenRefusal {
    NONE,              // it did not fail
    PORT_IN_USE,       // another program listens on the port
    PORT_NOT_ALLOWED,  // the port is not this program's to take (below 1024, say)
    ADDRESS_NOT_HERE,  // the listening address is not one of this machine's
    ADDRESS_UNKNOWN,   // the listening address names no host
    OTHER,             // anything else: the failure's own text says it
};

// What kept a listen() of TcpTransport from listening.
ListenRefusal listen_refusal(const LinkFailure& failure);

class TcpTransport : public Transport {
public:
    // Takes `peers`, `obex_port`, `peer_port` and `listen_address`.
    explicit TcpTransport(const Settings& settings);

    int list_devices(std::vector<Device>& out, LinkFailure& why) override;
    int query_directory(const Device& device, const std::string& class_name, const std::string& attribute,
                        int& value, LinkFailure& why) override;
    std::unique_ptr<Stream> connect(const Device& device, const std::string& service, int timeout_ms,
                                    const CancelFlag* cancel, LinkFailure& why) override;
    std::unique_ptr<Listener> listen(const std::string& service, int backlog, LinkFailure& why) override;

private:
    // The port of a service: of a device being reached (device_port: its
    // own port, or 0), or of this device listening. 1 when the name is known.
    int service_port(const std::string& service, int device_port, int& port) const;

    std::vector<std::string> peers_;
    int obex_port_;
    int peer_port_;
    std::string listen_address_;
};

}  // namespace dnv
