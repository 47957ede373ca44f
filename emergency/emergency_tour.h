// The 911 screen's stops in the screenshot tour.
#pragma once

namespace dnv {

void register_emergency_tour();

}  // namespace dnv
