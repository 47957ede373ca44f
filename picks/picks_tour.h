// The picks/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_picks_tour();

}  // namespace dnv
