// The program under measurement: started with its standard error on a pipe, read for its CPU time
// and memory, and stopped with every process it started.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// Nanoseconds on the monotonic and the real-time clock.
int64_t MonotonicNs();
int64_t RealtimeNs();

class Program {
public:
    // Starts argv[0] with its standard error on a pipe (copied to logPath when it is not empty),
    // watching it for `marker`. Throws std::runtime_error when it cannot start.
    Program(const std::vector<std::string>& argv, const std::string& logPath, std::string marker);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    int StderrFd() const { return stderrFd_; }
    bool Running();

    // Reads what the program wrote to standard error, noting when the marker first shows; false
    // once the pipe is closed.
    bool ReadStderr();
    // Monotonic time the marker was first read, or -1.
    int64_t MarkerAt() const { return markerAt_; }

    // CPU time of the whole UI process (every thread, live or ended), in nanoseconds.
    int64_t CpuNs() const;
    // The UI process's peak resident set (VmHWM), in KiB.
    long PeakRssKiB() const;
    // The proportional set size of the UI process and all its descendants, in KiB, and how many.
    long TotalPssKiB(int* processes) const;

    // Ends the program and every process below it: TERM, then KILL for what is left.
    void Stop();

private:
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    int logFd_ = -1;
    bool reaped_ = false;
    std::string marker_;
    std::string tail_;  // the end of what was read, to find a marker cut over two reads
    int64_t markerAt_ = -1;
    clockid_t cpuClock_{};
};

// A process, told apart from a later one that reuses its PID by when it started.
struct Member {
    pid_t pid;
    unsigned long long started;
};

// The process and every descendant of it, from /proc.
std::vector<Member> Descendants(pid_t root);

}  // namespace probe
