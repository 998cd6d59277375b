// Start-up stages for the benchmarks: with TESSALY_STAGES naming a file, each stage of the
// browser's start is appended to it as one line "<stage>\t<CLOCK_MONOTONIC in ns>\t<the process's
// CPU time in ns>", in one write, so that the loader, the engine module and the benchmark baseline
// (each with its own copy of this) can share the file. Without the variable nothing is opened or
// written; a stage then costs one test.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace stages {

inline int File() {
    static const int fd = [] {
        const char* path = std::getenv("TESSALY_STAGES");
        return path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)
                                                : -1;
    }();
    return fd;
}

inline bool On() {
    return File() >= 0;
}

inline void Mark(const char* stage) {
    const int fd = File();
    if (fd < 0) return;
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s\t%lld\t%lld\n", stage,
                                     static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec,
                                     static_cast<long long>(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec);
    if (length > 0 && static_cast<size_t>(length) < sizeof line)
        (void)!write(fd, line, static_cast<size_t>(length));
}

}  // namespace stages
