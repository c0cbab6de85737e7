#pragma once

#include <fstream>
#include <limits>
#include <string>

// Whether the resident memory measures what the program keeps: under a sanitizer it does not,
// its shadow memory growing with what the program touches and freed blocks held back.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool ResidentMemoryTells = false;
#else
inline constexpr bool ResidentMemoryTells = true;
#endif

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
