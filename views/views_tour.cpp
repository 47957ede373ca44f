// The list screens in the screenshot tour.
#include "views/views_tour.h"

#include "testkit/driver.h"
#include "testkit/tour.h"

namespace dnv {

void register_views_tour() {
    // Pick-list editor.
}

}  // namespace dnv
