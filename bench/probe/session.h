// One measured run: the program, the X watcher, and the moments seen so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "process.h"
#include "watch.h"

namespace probe {

struct Options {
    std::string mode;
    std::string windowPrefix;  // the main window: the first non-transient top-level so named
    std::string boxTitle;      // a message box: a transient top-level with exactly this title
    std::string marker;        // a text the program writes to standard error
    std::string loadedTitle;   // the page is loaded once the main window's title holds this
    std::string log;
    int timeoutSeconds = 60;
    int count = 10000;  // messages per burst, resizes, or posts
    int bursts = 2;
    int periodMs = 500;
    std::vector<std::string> argv;
};

struct Box {
    Window window;
    int64_t monotonicNs;
    int64_t realtimeNs;
};

class Failure : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Session {
public:
    explicit Session(const Options& options);

    // Reads the program's output and the X events for at most `ms` milliseconds.
    void Pump(int ms);
    // Pumps until `done` holds, asking again at least every `everyMs`; Failure with `what` when
    // the run's deadline passes first.
    void WaitFor(const std::function<bool()>& done, const std::string& what, int everyMs = 5);
    void Sleep(int ms);
    // Waits until the UI process has used no more than a twentieth of a core for `quietMs`.
    void WaitQuiet(int quietMs);
    // The UI process's CPU time over `ms` milliseconds from now; Failure when it is still busy
    // in the last `quietMs` of them (the work did not fit in the window).
    int64_t CpuOver(int ms, int quietMs);

    double Ms(int64_t monotonicNs) const { return (monotonicNs - start_) / 1e6; }
    int64_t Start() const { return start_; }

    Program& program() { return program_; }
    Watch& watch() { return watch_; }
    Window mainWindow() const { return main_; }
    int64_t mainMappedAt() const { return mainAt_; }
    int64_t loadedAt() const;
    std::vector<Box>& boxes() { return boxes_; }

private:
    void OnEvent(const WindowEvent& event);
    bool IsMain(const WindowEvent& event) const;
    void CheckAlive(const std::string& what);

    const Options& options_;
    Watch watch_;  // opened before the program starts, so that no map is missed
    int64_t start_;
    Program program_;
    int64_t deadline_;
    bool stderrOpen_ = true;
    Window main_ = 0;
    int64_t mainAt_ = -1;
    int64_t titleLoadedAt_ = -1;
    std::map<Window, int64_t> unmatched_;  // mapped top-levels not (yet) the main window
    std::vector<Box> boxes_;
};

}  // namespace probe
