// The run's event loop: the X connection and the program's standard error, read as they arrive.
#include "session.h"

#include <poll.h>

#include <thread>

namespace probe {

namespace {

// The UI process counts as busy in a sampling interval when it used more than this share of a core.
constexpr double kBusyShare = 0.05;
// Each quiet check covers about 2 ms. Over a 2,000,000 ns interval, kBusyShare allows 0.05 ×
// 2,000,000 = 100,000 ns of CPU, so any more counts as busy.
constexpr int kSampleMs = 2;

}  // namespace

// watch_ is declared before start_ and program_, so the display is watched before the program is
// forked. The int64_t widening keeps the seconds-to-nanoseconds product from overflowing int: 60 s
// gives start_ + 60,000,000,000.
Session::Session(const Options& options)
    : options_(options),
      start_(MonotonicNs()),
      program_(options.argv, options.log, options.marker),
      deadline_(start_ + int64_t{options.timeoutSeconds} * 1'000'000'000) {}

int64_t Session::loadedAt() const {
    // With a box title set, the load moment is when the first matching message box was mapped, and
    // -1 until one is. Otherwise it is the main window's title moment.
    if (!options_.boxTitle.empty()) return boxes_.empty() ? -1 : boxes_.front().monotonicNs;
    return titleLoadedAt_;
}

bool Session::IsMain(const WindowEvent& event) const {
    // An empty prefix compares equal to the start of any title, so it makes the first
    // non-transient window the main one.
    return !event.transient &&
           event.title.compare(0, options_.windowPrefix.size(), options_.windowPrefix) == 0;
}

void Session::OnEvent(const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::Mapped) {
        if (event.transient) {
            // Transient windows never become the main window; they are recorded only when their
            // title matches exactly.
            if (!options_.boxTitle.empty() && event.title == options_.boxTitle)
                boxes_.push_back({event.window, event.monotonicNs, event.realtimeNs});
            return;
        }
        // A remap of the same window overwrites its time, so the latest map is the one kept.
        unmatched_[event.window] = event.monotonicNs;
    }
    // A window that is mapped first and named after: it was on the screen from its map.
    if (main_ == 0) {
        // This also runs for Retitled events. A window mapped under another title becomes main on
        // the retitle that gives it the prefix, but keeps its map time. Once main_ is set, no
        // other window can replace it.
        auto it = unmatched_.find(event.window);
        if (it != unmatched_.end() && IsMain(event)) {
            main_ = event.window;
            mainAt_ = it->second;
            unmatched_.erase(it);
        }
    }
    // Only the first time the main window's title holds the loaded text is kept, including on the
    // very event that made it main.
    if (event.window == main_ && titleLoadedAt_ < 0 && !options_.loadedTitle.empty() &&
        event.title.find(options_.loadedTitle) != std::string::npos) {
        titleLoadedAt_ = event.monotonicNs;
    }
}

void Session::CheckAlive(const std::string& what) {
    if (!program_.Running()) throw Failure("the program ended while waiting for " + what);
}

void Session::Pump(int ms) {
    pollfd fds[2] = {{watch_.Fd(), POLLIN, 0}, {stderrOpen_ ? program_.StderrFd() : -1, POLLIN, 0}};
    watch_.Pump();  // events already read into the client's queue would not wake poll
    WindowEvent event;
    bool queued = false;
    while (watch_.Next(&event)) {
        OnEvent(event);
        queued = true;
    }
    // Poll only when nothing was queued, so events already in hand are handled without waiting up
    // to `ms`.
    if (!queued) poll(fds, 2, ms);
    // After ReadStderr reports end of file, the pipe is neither read again nor polled, because
    // poll skips the negative descriptor.
    if (stderrOpen_) stderrOpen_ = program_.ReadStderr();
    // A second drain picks up the events whose arrival ended the poll.
    watch_.Pump();
    while (watch_.Next(&event)) OnEvent(event);
}

void Session::WaitFor(const std::function<bool()>& done, const std::string& what, int everyMs) {
    while (!done()) {
        if (MonotonicNs() > deadline_) throw Failure("timed out waiting for " + what);
        CheckAlive(what);
        Pump(everyMs);
    }
}

void Session::Sleep(int ms) {
    const int64_t until = MonotonicNs() + int64_t{ms} * 1'000'000;
    // Each pump gets the whole milliseconds left, at least 1. With 2.4 ms left it pumps 2 ms, then
    // 1 ms for the last 0.4 ms, rather than a zero timeout that would spin.
    for (int64_t now = MonotonicNs(); now < until; now = MonotonicNs()) {
        Pump(static_cast<int>(std::max<int64_t>(1, (until - now) / 1'000'000)));
    }
}

void Session::WaitQuiet(int quietMs) {
    int64_t last = program_.CpuNs();
    int64_t lastSample = MonotonicNs();
    int64_t quietSince = lastSample;
    // quietSince moves to each busy sample, so the loop ends only after quietMs with no busy
    // interval at all.
    while (MonotonicNs() - quietSince < int64_t{quietMs} * 1'000'000) {
        if (MonotonicNs() > deadline_) throw Failure("timed out waiting for the program to settle");
        CheckAlive("the program to settle");
        Sleep(kSampleMs);
        const int64_t now = MonotonicNs();
        const int64_t cpu = program_.CpuNs();
        if (cpu - last > kBusyShare * static_cast<double>(now - lastSample)) quietSince = now;
        last = cpu;
        lastSample = now;
    }
}

int64_t Session::CpuOver(int ms, int quietMs) {
    const int64_t before = program_.CpuNs();
    // The window splits into the work and a tail. With ms 1000 and quietMs 200, it sleeps 800 ms,
    // then fails if the last 200 ms used more than 10 ms of CPU.
    Sleep(ms - quietMs);
    const int64_t tailStart = program_.CpuNs();
    const int64_t tailFrom = MonotonicNs();
    Sleep(quietMs);
    const int64_t after = program_.CpuNs();
    // CpuNs gives -1 once the program has been reaped.
    if (before < 0 || after < 0) throw Failure("the program ended while its CPU time was read");
    if (after - tailStart > kBusyShare * static_cast<double>(MonotonicNs() - tailFrom))
        throw Failure("the work did not end within " + std::to_string(ms) + " ms");
    // The returned time includes the quiet tail.
    return after - before;
}

}  // namespace probe
