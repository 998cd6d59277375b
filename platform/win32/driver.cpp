// The installed driver, its defaults, and the inbound door through which it reports events.
#include "drivers/driver.h"

#include "core.h"

namespace driver {
namespace {

const Driver kNoDriver = [] {
    Driver d{};
    d.name = "none";
    return d;
}();
const Driver* g_driver = nullptr;

bool AcceptsInput(HWND hwnd) {
    return IsWindow(hwnd) && IsWindowEnabled(hwnd);
}

}  // namespace

void Install(const Driver* d) {
    g_driver = d;
}

const Driver& Current() {
    return g_driver ? *g_driver : kNoDriver;
}

GdkPixbuf* IconImage(HICON icon, int size) {
    return win32::IconImage(icon, size);
}

// A close request from the window system is the system command Close, as on Windows.
void ReportCloseRequest(HWND hwnd) {
    if (AcceptsInput(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void ReportSysCommand(HWND hwnd, UINT command) {
    if (AcceptsInput(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, command, 0);
}

void ReportCommand(HWND hwnd, UINT id) {
    if (AcceptsInput(hwnd)) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The window system sized the client area: the model follows and the window hears WM_SIZE.
void ReportClientSize(HWND hwnd, int width, int height) {
    win32::Window* w = win32::FromHandle(hwnd);
    if (!w || (w->style & WS_MINIMIZE)) return;
    RECT r{w->clientRect.left, w->clientRect.top, w->clientRect.left + width, w->clientRect.top + height};
    win32::ApplyClientRect(hwnd, r, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED);
}

void ReportMoved(HWND hwnd, int screenX, int screenY) {
    win32::Window* w = win32::FromHandle(hwnd);
    if (!w) return;
    RECT r = w->clientRect;
    win32::OffsetRectBy(r, screenX - r.left, screenY - r.top);
    win32::ApplyClientRect(hwnd, r, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED);
}

void ReportShowState(HWND hwnd, int showCommand) {
    if (IsWindow(hwnd)) win32::ApplyShowState(hwnd, showCommand, true);
}

void ReportActivated(HWND hwnd, bool active) {
    if (!IsWindow(hwnd)) return;
    if (active) {
        SetActiveWindow(hwnd);
        if (!GetFocus()) SetFocus(hwnd);
    }
}

// Keys go to the window as WM_KEYDOWN (WM_SYSKEYDOWN with Alt), queued like any input.
void ReportKey(HWND hwnd, UINT message, UINT virtualKey, bool shift, bool control, bool alt) {
    if (!AcceptsInput(hwnd)) return;
    win32::SetModifierState(shift, control, alt);
    HWND focus = GetFocus();
    HWND target = focus && win32::FromHandle(focus) ? focus : hwnd;
    PostMessageW(target, message, virtualKey, alt ? (1 << 29) : 0);
}

void ReportMouse(HWND hwnd, UINT message, WPARAM wParam, int clientX, int clientY) {
    if (!IsWindow(hwnd)) return;
    win32::RouteMouse(hwnd, message, wParam, clientX, clientY);
}

void ReportMouseLeft(HWND hwnd) {
    if (IsWindow(hwnd)) win32::PointerLeft(hwnd);
}

// The driver is ready to draw: WM_PAINT is sent now, with its native context behind the HDC.
void ReportPaint(HWND hwnd, void* nativeContext) {
    if (!IsWindow(hwnd)) return;
    win32::PaintNow(hwnd, nativeContext);
}

std::vector<int> IconSizes(HICON icon) {
    return win32::IconSizes(icon);
}

}  // namespace driver
