// The first line a helper process writes to a pipe (a server announcing
// its address or display), read within a time limit.
#pragma once

#include <string>

namespace dnv::kit {

// What `fd` delivered up to and including its first newline, or everything
// read when the limit of `ms` milliseconds passed or the pipe closed first.
std::string read_first_line(int fd, int ms);

}  // namespace dnv::kit
