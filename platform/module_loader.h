// The programs' modules: shared objects that a program loads when it first
// needs them, so that the libraries behind them (Qt Multimedia with the
// sound server's client and its codecs, QtDBus's notification calls) cost
// nothing at start-up and nothing at all to a program that never uses them.
//
// The modules lie in one folder beside the programs' bin folder (the
// build's and an installed one alike): <libdir>/dosanova under the prefix,
// found from the running executable's folder by the relative path the build
// was configured with. A module is named without its ".so".
#pragma once

#include <string>

namespace dnv {

// The folder the modules are looked for in: the executable's folder joined
// with the relative path from the programs' folder to the modules' folder.
std::string module_dir();

// The address of `entry` in module `name`, loading the module the first
// time (it then stays loaded). nullptr when the module is missing, a
// library it needs is, or it has no such entry: then one line on standard
// error says which module and why, and the caller goes on without it.
void* module_entry(const std::string& name, const char* entry);

}  // namespace dnv
