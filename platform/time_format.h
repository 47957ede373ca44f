// Clock and date texts with fixed pictures, with the English AM/PM markers.
//
// Picture letters: h hh (12-hour), H HH (24-hour), m mm, s ss, t ("A"/"P"),
// tt ("AM"/"PM"), d dd (day), ddd (weekday "Sun".."Sat"), M MM (month),
// yy yyyy (year). Text between single quotes is copied as it stands; every
// other character is copied too. Examples: "h:mm tt" -> "8:05 PM",
// "h:mmt" -> "8:05P", "MM'/'dd'/'yy" -> "03/01/26", "ddd M/d/yy" ->
// "Sun 3/1/26".
#pragma once

#include <string>

#include "platform/variant_time.h"

namespace dnv {

// Formats a moment (or a bare time of day, which is a moment on day 0).
// Returns "" for a moment that has no calendar time.
std::string format_picture(VariantTime moment, const std::string& picture);

}  // namespace dnv
