// The prompts' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_prompts_tour();

}  // namespace dnv
