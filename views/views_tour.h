// The views/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_views_tour();

}  // namespace dnv
