// Watching the X server for the program's windows: each top-level window mapped (with its title
// and whether it is transient for another), title changes, and the few requests a window manager
// would make (close a window, resize it), plus reading a pixel of what a window shows.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace probe {

struct WindowEvent {
    enum class Kind { Mapped, Retitled } kind;
    Window window;
    std::string title;
    bool transient;
    int64_t monotonicNs;  // when the probe read the event
    int64_t realtimeNs;
};

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb&) const = default;
};

class Watch {
public:
    // Opens the display named by DISPLAY and starts watching the root window's children.
    // Throws std::runtime_error without a display.
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    int Fd() const;
    // Reads every event that has arrived; the ones of interest are queued for Next().
    void Pump();
    bool Next(WindowEvent* event);

    void Close(Window window);  // as a window manager's close button does: WM_DELETE_WINDOW
    bool Mapped(Window window) const { return mapped_.count(window) != 0; }
    void Resize(Window window, int width, int height);
    bool Size(Window window, int* width, int* height);
    // The colour of one pixel of the window as it is on the screen; r == -1 when unreadable.
    Rgb Pixel(Window window, int x, int y);

private:
    std::string Title(Window window);
    bool Transient(Window window);
    void OnMapped(Window window);

    Display* display_ = nullptr;
    Atom protocols_ = 0, deleteWindow_ = 0, netWmName_ = 0, utf8_ = 0;
    std::map<Window, std::string> mapped_;  // mapped top-levels and their last titles
    std::deque<WindowEvent> queue_;
};

}  // namespace probe
