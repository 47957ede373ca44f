// The words for what another device beamed: names that came from outside
// made safe to print and show, and the question asked before received
// items are added.
//
// A received name may hold anything: an escape sequence that would drive
// the terminal it is printed on, a carriage return and line feed that
// would start a forged status line, a zero byte, bytes that are not UTF-8.
// Wherever such a name is printed or shown it goes through shown_text (or
// shown_item_name for an item's stored name), which leaves printable text
// as it is and writes everything else out:
//
//   a control character (below 0x20, 0x7F)   \xNN      ESC -> \x1B, CR LF -> \x0D\x0A
//   a byte that is not part of valid UTF-8   \xNN
//   a C1 control, a direction or line mark   \uNNNN    U+202E -> \u202E
//   a backslash                              \\        so no name can forge the above
//
// The question:
//
//   Add 3 medications and 2 to-dos from 127.0.0.1?
//   Aspirin 81mg
//   ...
//   and 4 more
//
// names one item a line, in the order they came, as many as the box has
// room for; "from" names the sender's address, else the file's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ir/received_file.h"

namespace dnv {

// UTF-8 text from outside, with everything but printable characters
// written out as above.
std::string shown_text(std::string_view text);

// An item's name as stored (Windows-1252), in UTF-8, written out as above.
std::string shown_item_name(std::string_view cp1252);

// "Add 3 medications and 2 to-dos from 127.0.0.1?" ("1 medication",
// "2 to-dos", "1 to-do"; the sender's address written out as a name is,
// the file's name when there is none).
std::string add_items_heading(const ReceivedOffer& offer);

// The heading and below it the items' names, one a line ("\r\n" between
// them), each name cut to `name_chars` characters ("..." ending one that
// was cut), as many as keep the whole within `max_chars` characters, then
// "and N more" for the rest.
std::string add_items_question(const ReceivedOffer& offer, size_t max_chars, size_t name_chars = 32);

}  // namespace dnv
