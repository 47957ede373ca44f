// The meds/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_meds_tour();

}  // namespace dnv
