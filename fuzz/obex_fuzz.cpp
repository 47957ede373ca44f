// Fuzz target: what a peer sends the receive server, packet after packet.
// Each packet is framed by its own length; its headers are walked (from
// both offsets a packet may hold them at), its texts decoded, and a Name
// header is read as the name of a transfer's first PUT, as the receiver
// reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ir/obex_packet.h"
#include "ir/received_file.h"

using namespace dnv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        ObexPacket packet;
        if (obex_parse(data + at, size - at, packet) != 1) break;
        ObexConnectInfo info;
        (void)obex_connect_info(packet, info);
        for (const bool connect : {false, true}) {
            std::vector<ObexHeader> headers;
            (void)obex_headers(packet, obex_headers_offset(connect), headers);
            for (const ObexHeader& h : headers) {
                std::string text;
                if ((h.id >> 6) != 0 || obex_decode_text(h, text) != 1) continue;
                // The name's UTF-16 units as the receiver hands them on.
                std::u16string units;
                for (size_t i = 0; i + 1 < h.size; i += 2)
                    units.push_back(static_cast<char16_t>((h.value[i] << 8) | h.value[i + 1]));
                if (!units.empty() && units.back() == u'\0') units.pop_back();
                ReceivedName name;
                (void)parse_received_name(units, name);
                (void)obex_name_utf16(text);
            }
        }
        at += packet.length;
    }
    return 0;
}
