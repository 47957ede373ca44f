// The program's version, as the build names it (project() in CMakeLists.txt).
#pragma once

namespace dnv {

// "0.1": the version number without the program's name.
const char* dnv_version();

}  // namespace dnv
