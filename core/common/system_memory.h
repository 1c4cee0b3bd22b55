// The memory the operating system can still give this process, for the
// bindings of work_memory_available (host/workspace_mex.cpp,
// core/common/workspace_libc.cpp): on Linux MemAvailable of /proc/meminfo
// (the pages the kernel can give without swapping), or the free physical
// pages where that is missing; on Windows the available physical memory
// of GlobalMemoryStatusEx. An address-space limit (RLIMIT_AS) lower than
// that is the answer instead. When nothing can be read, +infinity: the
// call is left to the allocator. Included by those two bindings only.
#pragma once

#include <cstdio>
#include <cstring>
#include <limits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace phasekit {

namespace system_memory_detail {

#if !defined(_WIN32)
// MemAvailable of /proc/meminfo in bytes, or a negative value.
inline double meminfo_available() {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) return -1.0;
    char line[256];
    double bytes = -1.0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kibibytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) {
            bytes = static_cast<double>(kibibytes) * 1024.0;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}
#endif

}  // namespace system_memory_detail

inline double system_memory_available() {
    double available = std::numeric_limits<double>::infinity();
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        available = static_cast<double>(status.ullAvailPhys);
    }
#else
    const double from_meminfo = system_memory_detail::meminfo_available();
    if (from_meminfo >= 0.0) {
        available = from_meminfo;
    } else {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page_size > 0) {
            available = static_cast<double>(pages) * static_cast<double>(page_size);
        }
    }
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<double>(limit.rlim_cur) < available) {
        available = static_cast<double>(limit.rlim_cur);
    }
#endif
    return available;
}

}  // namespace phasekit
