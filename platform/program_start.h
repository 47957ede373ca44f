// Starting another program on its own: it runs in a session of its own,
// outlives its starter and is never its child (nothing is left to reap).
#pragma once

#include <string>
#include <vector>

namespace dnv {

// Runs `path` with `args` (argv[1] on) and this process's environment, with
// no signal blocked or ignored that this process blocks (the signals the
// starter turned into events are the started program's again). 1 once the
// program runs; 0 with the reason in `error` when it could not be started
// (no such file, not executable, no processes left).
int start_program(const std::string& path, const std::vector<std::string>& args, std::string& error);

}  // namespace dnv
