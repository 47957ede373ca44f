// The preference screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_prefs_tour();

}  // namespace dnv
