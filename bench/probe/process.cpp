// Starting, reading and stopping the program under measurement. The probe is a child subreaper,
// so the program's helper processes (WebKit's network and web processes, the sandbox launcher)
// stay its descendants even once their parent has gone, and are reaped here by PID.
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace probe {

namespace {

int64_t Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Stat {
    pid_t parent = -1;
    char state = 0;
    unsigned long long started = 0;  // clock ticks after boot: tells a reused PID apart
};

// /proc/<pid>/stat, whose name field may hold spaces or brackets; parent -1 when it is gone.
Stat StatOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    Stat stat;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return stat;
    std::istringstream rest(line.substr(close + 1));
    rest >> stat.state >> stat.parent;
    std::string skipped;
    for (int field = 5; field < 22 && rest; ++field) rest >> skipped;  // fields 5..21
    rest >> stat.started;
    if (!rest) stat = Stat{};
    return stat;
}

// A "Name:   123 kB" field of a /proc file, or -1.
long FieldKiB(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ':') {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

// Reaps whatever of ours has ended: the program, and the helpers handed to the subreaper.
void ReapEnded() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool Alive(const Member& member) {
    const Stat now = StatOf(member.pid);
    return now.parent > 0 && now.started == member.started && now.state != 'Z';
}

// Waits for every member to end, up to the deadline; false when some are left.
bool WaitAllGone(const std::vector<Member>& members, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        ReapEnded();
        bool any = false;
        for (const Member& m : members) any = any || Alive(m);
        if (!any) return true;
        if (waited >= milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int64_t MonotonicNs() {
    return Now(CLOCK_MONOTONIC);
}

int64_t RealtimeNs() {
    return Now(CLOCK_REALTIME);
}

std::vector<Member> Descendants(pid_t root) {
    std::multimap<pid_t, Member> children;
    Member top{root, StatOf(root).started};
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            const Stat stat = StatOf(static_cast<pid_t>(pid));
            if (stat.parent > 0) children.emplace(stat.parent, Member{static_cast<pid_t>(pid), stat.started});
        }
        closedir(proc);
    }
    std::vector<Member> tree{top};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i].pid);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

Program::Program(const std::vector<std::string>& argv, const std::string& logPath, std::string marker)
    : marker_(std::move(marker)) {
    if (argv.empty()) throw std::runtime_error("no program to start");
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    if (!logPath.empty()) logFd_ = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        dup2(fds[1], STDERR_FILENO);
        execvp(args[0], args.data());
        const std::string error = "probe: cannot start " + argv[0] + ": " + std::strerror(errno) + "\n";
        (void)!write(STDERR_FILENO, error.data(), error.size());
        _exit(127);
    }
    close(fds[1]);
    stderrFd_ = fds[0];
    fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
    if (clock_getcpuclockid(pid_, &cpuClock_) != 0) {
        Stop();
        throw std::runtime_error("no CPU clock for the program");
    }
}

Program::~Program() {
    Stop();
    if (stderrFd_ >= 0) close(stderrFd_);
    if (logFd_ >= 0) close(logFd_);
}

bool Program::Running() {
    if (reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool Program::ReadStderr() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(stderrFd_, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (logFd_ >= 0) (void)!write(logFd_, buffer, static_cast<size_t>(n));
        if (markerAt_ >= 0 || marker_.empty()) continue;
        tail_.append(buffer, static_cast<size_t>(n));
        if (tail_.find(marker_) != std::string::npos) {
            markerAt_ = MonotonicNs();
            tail_.clear();
        } else if (tail_.size() > marker_.size()) {
            tail_.erase(0, tail_.size() - marker_.size());
        }
    }
}

int64_t Program::CpuNs() const {
    timespec ts{};
    if (reaped_ || clock_gettime(cpuClock_, &ts) != 0) return -1;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

long Program::PeakRssKiB() const {
    return FieldKiB("/proc/" + std::to_string(pid_) + "/status", "VmHWM");
}

long Program::TotalPssKiB(int* processes) const {
    long total = 0;
    int counted = 0;
    for (const Member& m : Descendants(pid_)) {
        const long pss = FieldKiB("/proc/" + std::to_string(m.pid) + "/smaps_rollup", "Pss");
        if (pss < 0) continue;  // ended meanwhile, or a kernel thread
        total += pss;
        ++counted;
    }
    if (processes != nullptr) *processes = counted;
    return total;
}

void Program::Stop() {
    if (pid_ <= 0) return;
    // Everything below the probe: helpers whose parent has ended are the subreaper's children now.
    std::vector<Member> tree = Descendants(getpid());
    tree.erase(tree.begin());
    if (!reaped_) {
        // Not reaped yet, so its PID cannot have been reused.
        const Member ui{pid_, StatOf(pid_).started};
        kill(pid_, SIGTERM);
        if (!WaitAllGone({ui}, 3000)) kill(pid_, SIGKILL);
        WaitAllGone({ui}, 3000);
        reaped_ = true;
    }
    // The helpers end when their connection to the UI process closes; those that do not are
    // killed, each by its PID once it is known to be the same process.
    if (!WaitAllGone(tree, 3000)) {
        for (const Member& m : tree)
            if (Alive(m)) kill(m.pid, SIGKILL);
        WaitAllGone(tree, 3000);
    }
    pid_ = -1;
}

}  // namespace probe
