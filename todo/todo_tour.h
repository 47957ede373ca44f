// The todo/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_todo_tour();

}  // namespace dnv
