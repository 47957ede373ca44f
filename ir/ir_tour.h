// The ir/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_ir_tour();

}  // namespace dnv
