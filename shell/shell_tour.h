// The main screen's stops in the screenshot tour.
#pragma once

namespace dnv {

void register_shell_tour();

}  // namespace dnv
