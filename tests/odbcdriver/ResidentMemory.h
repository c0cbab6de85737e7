#pragma once

#include <fstream>
#include <limits>
#include <string>

// The resident memory of the running program, in kB; -1 where the system does not tell it.
inline long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        long kb = 0;
        if (key == "VmRSS:" && status >> kb)
            return kb;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}
