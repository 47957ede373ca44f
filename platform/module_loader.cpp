// Loading the modules with the dynamic loader.
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <filesystem>

#include "platform/data_dir.h"

#ifndef DNV_MODULE_DIR_FROM_BIN
#error "the build names the modules' folder relative to the programs' (DNV_MODULE_DIR_FROM_BIN)"
#endif

namespace dnv {

std::string module_dir() {
    const std::string exe = executable_dir();
    if (exe.empty()) return {};
    return (std::filesystem::path(exe) / DNV_MODULE_DIR_FROM_BIN).lexically_normal().string();
}

void* module_entry(const std::string& name, const char* entry) {
    const std::string dir = module_dir();
    const std::string file = dir + "/" + name + ".so";
    // RTLD_LOCAL: what the module links stays its own; the libraries it
    // shares with the program (Qt's core) are the ones already loaded.
    void* handle = dir.empty() ? nullptr : ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "%s: module %s cannot be loaded (%s); going on without it\n",
                     program_invocation_short_name, name.c_str(),
                     why ? why : (dir.empty() ? "the program's folder is unknown" : file.c_str()));
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle, entry);
    if (!address) {
        std::fprintf(stderr, "%s: module %s has no %s (%s); going on without it\n", program_invocation_short_name,
                     name.c_str(), entry, file.c_str());
        ::dlclose(handle);
        return nullptr;
    }
    return address;
}

}  // namespace dnv
