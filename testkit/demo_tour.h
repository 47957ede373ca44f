// The demonstration screens' stops in the screenshot tour.
#pragma once

namespace dnv::kit::demo {

void register_demo_tour();

}  // namespace dnv::kit::demo
