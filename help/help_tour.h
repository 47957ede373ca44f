// The help screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_help_tour();

}  // namespace dnv
