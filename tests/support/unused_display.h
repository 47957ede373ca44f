// A display number that no X server of this machine has, for tests that need
// a dead display: with a live server there the program would open a window
// and wait for a person.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

namespace dnv::test {

// The numbers of the X servers' abstract sockets ("@/tmp/.X11-unix/X<n>"),
// which have no file to look for: the kernel lists them in /proc/net/unix.
inline std::set<int> abstract_x_sockets() {
    std::set<int> numbers;
    std::ifstream table("/proc/net/unix");
    const std::string mark = "@/tmp/.X11-unix/X";
    for (std::string line; std::getline(table, line);) {
        const size_t at = line.find(mark);
        if (at == std::string::npos) continue;
        try {
            numbers.insert(std::stoi(line.substr(at + mark.size())));
        } catch (...) {
        }
    }
    return numbers;
}

// The first display number from `first` up with no lock file
// (/tmp/.X<n>-lock), no socket file (/tmp/.X11-unix/X<n>) and no abstract
// socket of an X server; -1 when none up to first + 1000.
inline int unused_x_display_number(int first = 77) {
    const std::set<int> abstract = abstract_x_sockets();
    for (int n = first; n < first + 1000; ++n) {
        const std::string k = std::to_string(n);
        struct stat st {};
        if (abstract.count(n) == 0 && ::lstat(("/tmp/.X" + k + "-lock").c_str(), &st) != 0 &&
            ::lstat(("/tmp/.X11-unix/X" + k).c_str(), &st) != 0)
            return n;
    }
    return -1;
}

}  // namespace dnv::test
