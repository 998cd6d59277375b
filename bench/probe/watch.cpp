// The X watcher. With no window manager under Xvfb, a program's top-level windows are the root
// window's children, so SubstructureNotify on the root reports each one's MapNotify the moment the
// server maps it; the probe reads it from its socket as it arrives, with no polling interval.
#include "watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <stdexcept>

#include "process.h"

namespace probe {

namespace {

// A window can vanish between its event and the probe's question about it: that is not an error.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on. A request about a vanished window then just reports failure,
    // for example XGetWindowAttributes returning zero.
    return 0;
}

// Scales one colour channel to 0..255. With a 5-bit red mask 0xF800 the shift is 11 and max is 31,
// so 31 maps to 255 and 16 maps to 16×255/31 = 131. A zero mask returns 0 before the shift loop,
// which would otherwise never end.
int Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

Watch::Watch() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(IgnoreErrors);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    // SubstructureNotify on the root delivers create, map, unmap and destroy events for every
    // top-level window.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // The round trip makes the server apply the selection before the constructor returns, so no
    // map made after that is missed.
    XSync(display_, False);
}

Watch::~Watch() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

int Watch::Fd() const {
    return ConnectionNumber(display_);
}

// Prefers _NET_WM_NAME as UTF-8, reading up to 1024 32-bit units, where count is the number of
// bytes. Falls back to WM_NAME when that is missing, of another type or empty.
std::string Watch::Title(Window window) {
    std::string title;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, netWmName_, 0, 1024, False, utf8_, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && type == utf8_ && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    // The property data is freed even when its type or format was rejected.
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool Watch::Transient(Window window) {
    Window owner = 0;
    return XGetTransientForHint(display_, window, &owner) != 0 && owner != 0;
}

void Watch::OnMapped(Window window) {
    // The timestamps are taken before the round trips below, so they mark when the event was read,
    // not when the questions were answered.
    const int64_t monotonic = MonotonicNs();
    const int64_t realtime = RealtimeNs();
    XWindowAttributes attributes{};
    // A failed query means the window is already gone. Override-redirect windows such as menus are
    // not top-levels a user sees, so they are skipped.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.override_redirect) return;
    const std::string title = Title(window);
    mapped_[window] = title;
    queue_.push_back({WindowEvent::Kind::Mapped, window, title, Transient(window), monotonic, realtime});
}

void Watch::Pump() {
    // XPending flushes and reads what is on the socket without blocking, so the loop drains every
    // event that has arrived.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case CreateNotify:
                // Titles change after the map too (a browser names its window after the page).
                XSelectInput(display_, event.xcreatewindow.window, PropertyChangeMask);
                break;
            case MapNotify:
                // Only maps reported through the root's substructure count, which means
                // top-levels.
                if (event.xmap.event == DefaultRootWindow(display_)) OnMapped(event.xmap.window);
                break;
            case UnmapNotify:
            case DestroyNotify:
                mapped_.erase(event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window);
                break;
            case PropertyNotify: {
                const Atom atom = event.xproperty.atom;
                auto it = mapped_.find(event.xproperty.window);
                // Title changes count only for windows currently mapped; other properties are
                // ignored.
                if (it == mapped_.end() || (atom != netWmName_ && atom != XA_WM_NAME)) break;
                const std::string title = Title(it->first);
                // Setting both name properties to the same text queues one event, not two.
                if (title == it->second) break;
                it->second = title;
                queue_.push_back({WindowEvent::Kind::Retitled, it->first, title, Transient(it->first),
                                  MonotonicNs(), RealtimeNs()});
                break;
            }
            default:
                break;
        }
    }
}

bool Watch::Next(WindowEvent* event) {
    if (queue_.empty()) return false;
    *event = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void Watch::Close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols_;
    event.xclient.format = 32;
    // The message carries WM_DELETE_WINDOW and a CurrentTime timestamp, as a window manager's
    // close request does under ICCCM.
    event.xclient.data.l[0] = static_cast<long>(deleteWindow_);
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask and no propagation, the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void Watch::Resize(Window window, int width, int height) {
    // Nothing waits on a reply, so the flush is what sends the request now instead of at the next
    // round trip.
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

bool Watch::Size(Window window, int* width, int* height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

Rgb Watch::Pixel(Window window, int x, int y) {
    // A 1×1 ZPixmap image, so XGetPixel returns the packed value that the image's colour masks
    // apply to.
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read returns the default Rgb, whose fields are all -1.
    if (image == nullptr) return {};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Rgb rgb{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                  Channel(pixel, image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

}  // namespace probe
