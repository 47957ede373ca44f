// The alarm window's stops in the screenshot tour.
#pragma once

namespace dnv {

void register_remind_tour();

}  // namespace dnv
