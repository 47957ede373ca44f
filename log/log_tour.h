// The log/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_log_tour();

}  // namespace dnv
