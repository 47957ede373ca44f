// The report/ screens' stops in the screenshot tour.
#pragma once

namespace dnv {

void register_report_tour();

}  // namespace dnv
