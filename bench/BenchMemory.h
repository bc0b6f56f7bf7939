#pragma once
// What a benchmark reads of the process's memory: the resident set (from /proc/self/statm) and
// the heap in use (the C library's count of what is allocated and not freed).

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace pellicor::bench {

inline double ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

inline double HeapKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024;
}

}  // namespace pellicor::bench
