#include "platform/version.h"

// The build passes the project's version to this one file.
#ifndef DNV_VERSION
#error "DNV_VERSION is set by the build"
#endif

namespace dnv {

const char* dnv_version() { return DNV_VERSION; }

}  // namespace dnv
