// Mouse input: routing of reported mouse events, capture, leave tracking and rectangle helpers.
#include "core.h"
#include "drivers/driver.h"

#include <algorithm>

namespace win32 {
namespace {

HWND g_capture = nullptr;
std::vector<HWND> g_leaveTracked;  // windows that asked for WM_MOUSELEAVE
HWND g_pointerOver = nullptr;      // the window the pointer was last reported over

bool Tracked(HWND hwnd) {
    return std::find(g_leaveTracked.begin(), g_leaveTracked.end(), hwnd) != g_leaveTracked.end();
}

// A requested leave is reported once, then the request is over, as on Windows.
void PostLeave(HWND hwnd) {
    if (!Tracked(hwnd)) return;
    std::erase(g_leaveTracked, hwnd);
    PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

bool InsideClient(HWND hwnd, int clientX, int clientY) {
    RECT rc;
    return GetClientRect(hwnd, &rc) && clientX >= rc.left && clientX < rc.right && clientY >= rc.top &&
           clientY < rc.bottom;
}

}  // namespace

void RouteMouse(HWND hwnd, UINT message, WPARAM wParam, int clientX, int clientY) {
    POINT screen{clientX, clientY};
    ClientToScreen(hwnd, &screen);
    const bool inside = InsideClient(hwnd, clientX, clientY);
    g_pointerOver = inside ? hwnd : nullptr;
    if (!inside && message == WM_MOUSEMOVE) PostLeave(hwnd);
    HWND target = g_capture && IsWindow(g_capture) ? g_capture : hwnd;
    if (!IsWindowEnabled(target)) return;
    POINT pos = screen;
    // Wheel messages carry screen coordinates; all others the target's client coordinates.
    if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) ScreenToClient(target, &pos);
    PostMessageW(target, message, wParam, MAKELPARAM(static_cast<short>(pos.x), static_cast<short>(pos.y)));
}

void PointerLeft(HWND hwnd) {
    if (g_pointerOver == hwnd) g_pointerOver = nullptr;
    PostLeave(hwnd);
}

void ForgetWindowInput(HWND hwnd) {
    if (g_capture == hwnd) {
        g_capture = nullptr;
        if (driver::Current().SetCapture) driver::Current().SetCapture(hwnd, false);
    }
    std::erase(g_leaveTracked, hwnd);
    if (g_pointerOver == hwnd) g_pointerOver = nullptr;
}

}  // namespace win32

using namespace win32;

// Sends all mouse input to a window until released; returns the previous capture window.
HWND WINAPI SetCapture(HWND hwnd) {
    HWND previous = GetCapture();
    if (!IsWindow(hwnd)) return previous;
    if (previous == hwnd) return previous;
    if (previous && driver::Current().SetCapture) driver::Current().SetCapture(previous, false);
    g_capture = hwnd;
    if (driver::Current().SetCapture) driver::Current().SetCapture(hwnd, true);
    return previous;
}

HWND WINAPI GetCapture() {
    return IsWindow(g_capture) ? g_capture : nullptr;
}

BOOL WINAPI ReleaseCapture() {
    HWND previous = GetCapture();
    g_capture = nullptr;
    if (previous && driver::Current().SetCapture) driver::Current().SetCapture(previous, false);
    return TRUE;
}

// TME_LEAVE asks for one WM_MOUSELEAVE when the pointer leaves the window (at once when it is not
// over it); TME_CANCEL withdraws the request.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT) || !IsWindow(tme->hwndTrack)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
    if (tme->dwFlags & TME_CANCEL) {
        std::erase(g_leaveTracked, tme->hwndTrack);
        return TRUE;
    }
    if (!Tracked(tme->hwndTrack)) g_leaveTracked.push_back(tme->hwndTrack);
    if (g_pointerOver != tme->hwndTrack) PostLeave(tme->hwndTrack);
    return TRUE;
}

// The left and top edges are inside, the right and bottom edges outside.
BOOL WINAPI PtInRect(const RECT* rc, POINT pt) {
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL WINAPI SetRect(LPRECT rc, int left, int top, int right, int bottom) {
    if (!rc) return FALSE;
    *rc = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rc) {
    return !rc || rc->right <= rc->left || rc->bottom <= rc->top;
}
