// The thread's message queue and loops, sent and posted messages, and the default window procedure.
//
// The queue is a source on GLib's default main context: every loop of the thread (the modal
// dialog's, each message box's) waits in g_main_context_iteration, so GTK events, engine callbacks
// and posted messages are all dispatched by whichever loop is running.
#include "core.h"
#include "drivers/driver.h"

#include <glib.h>

#include <algorithm>
#include <deque>

namespace win32 {
namespace {

std::deque<MSG> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;
GSource* g_source = nullptr;
bool g_shift = false, g_control = false, g_alt = false;

bool g_wakePending = false;  // a message was posted since a loop last woke for the queue
unsigned g_modalEnds = 0;    // how many modal ends were asked for

gboolean QueuePrepare(GSource*, gint* timeout) {
    *timeout = -1;
    return g_wakePending;
}
gboolean QueueCheck(GSource*) {
    return g_wakePending;
}
// The loops take messages off the queue themselves; the source only wakes the waiting loop.
gboolean QueueDispatch(GSource*, GSourceFunc, gpointer) {
    g_wakePending = false;
    return G_SOURCE_CONTINUE;
}
GSourceFuncs g_queueFuncs = {QueuePrepare, QueueCheck, QueueDispatch, nullptr, nullptr, nullptr};

bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

// A window that needs painting, for a synthesized WM_PAINT when the driver does not report paints.
HWND WindowNeedingPaint(HWND filter) {
    if (driver::Current().Invalidate) return nullptr;
    for (HWND h : TopLevelWindows()) {
        Window* w = FromHandle(h);
        if (w && w->needsPaint && (w->style & WS_VISIBLE) && (!filter || filter == h)) return h;
    }
    return nullptr;
}

bool TakeMessage(MSG* out, HWND hwnd, UINT min, UINT max, bool remove) {
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (Matches(*it, hwnd, min, max)) {
            *out = *it;
            if (remove) g_queue.erase(it);
            return true;
        }
    }
    if (HWND paint = WindowNeedingPaint(hwnd); paint && (min == 0 || (WM_PAINT >= min && WM_PAINT <= max))) {
        *out = MSG{paint, WM_PAINT, 0, 0, 0, {0, 0}};
        return true;
    }
    if (g_quitPosted && !hwnd) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, 0, {0, 0}};
        if (remove) g_quitPosted = false;
        return true;
    }
    return false;
}

}  // namespace

void EnsureQueueSource() {
    if (g_source) return;
    g_source = g_source_new(&g_queueFuncs, sizeof(GSource));
    g_source_set_name(g_source, "win32 message queue");
    g_source_attach(g_source, nullptr);
}

void DiscardQueuedMessages(HWND hwnd) {
    std::erase_if(g_queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

bool RunNestedLoop(const bool& done) {
    MSG msg;
    while (!done) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void ModalLoopEnded() {
    ++g_modalEnds;
    g_main_context_wakeup(nullptr);
}

void SetModifierState(bool shift, bool control, bool alt) {
    g_shift = shift;
    g_control = control;
    g_alt = alt;
}

}  // namespace win32

using namespace win32;

// Calls the window's procedure at once, on this (the only UI) thread.
LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FromHandle(hwnd);
    if (!w || !w->proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(hwnd, msg, wParam, lParam);
}

// Appends a message to the thread's queue; a null window posts a thread message.
BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !FromHandle(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    EnsureQueueSource();
    g_queue.push_back(
        MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(g_get_monotonic_time() / 1000), {0, 0}});
    g_wakePending = true;
    g_main_context_wakeup(nullptr);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    EnsureQueueSource();
    g_quitPosted = true;
    g_quitCode = exitCode;
    g_wakePending = true;
    g_main_context_wakeup(nullptr);
}

// Waits for the next message, dispatching GLib sources (GTK events, engine callbacks) meanwhile.
// Returns FALSE for WM_QUIT.
BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    if (!msg) return -1;
    EnsureQueueSource();
    const unsigned modalEnds = g_modalEnds;
    for (;;) {
        if (g_modalEnds != modalEnds) {
            // What this wait ran ended a modal loop: the caller's loop looks at its state before
            // any message posted since.
            *msg = MSG{hwnd, WM_NULL, 0, 0, static_cast<DWORD>(g_get_monotonic_time() / 1000), {0, 0}};
            return TRUE;
        }
        if (TakeMessage(msg, hwnd, min, max, true)) break;
        g_main_context_iteration(nullptr, TRUE);
    }
    return msg->message != WM_QUIT;
}

// Looks for a message without waiting, after one turn of whatever GLib has ready.
BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT removeFlag) {
    if (!msg) return FALSE;
    EnsureQueueSource();
    g_main_context_iteration(nullptr, FALSE);
    return TakeMessage(msg, hwnd, min, max, (removeFlag & PM_REMOVE) != 0);
}

// Characters are not generated: nothing in this program reads WM_CHAR.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// The state of Shift, Ctrl and Alt as of the last key the driver reported: high bit set while down.
SHORT WINAPI GetKeyState(int key) {
    bool down = (key == VK_SHIFT && g_shift) || (key == VK_CONTROL && g_control) || (key == VK_MENU && g_alt);
    return down ? static_cast<SHORT>(0x8000) : 0;
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// The default processing of a message: closing, the system commands, text, icons and painting.
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FromHandle(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    if (w->style & WS_SYSMENU) SendMessageW(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    if (w->style & WS_MINIMIZEBOX) ShowWindow(hwnd, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    if (w->style & WS_MAXIMIZEBOX) ShowWindow(hwnd, SW_MAXIMIZE);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    return 0;
                case SC_MOVE:
                case SC_SIZE:
                    if (driver::Current().BeginMoveSize)
                        driver::Current().BeginMoveSize(hwnd, wParam & 0xFFF0);
                    return 0;
                case SC_MOUSEMENU:  // a click on the title bar's icon
                case SC_KEYMENU:
                    if (((wParam & 0xFFF0) == SC_MOUSEMENU || lParam == L' ') && (w->style & WS_SYSMENU)) {
                        if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
                            UpdateSystemMenuState(hwnd);
                            if (driver::Current().ShowSystemMenu)
                                driver::Current().ShowSystemMenu(hwnd, menu);
                        }
                    }
                    return 0;
                default:
                    return 0;
            }
        case WM_SYSKEYDOWN:
            if (wParam == VK_SPACE) SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, L' ');
            if (wParam == VK_F4) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_F1) {
                HELPINFO info{sizeof(HELPINFO), 1, 0, hwnd, 0, {0, 0}};
                SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            }
            return 0;
        case WM_HELP:
            // Unhandled help goes up to the parent of a child window.
            if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, WM_HELP, wParam, lParam);
            return 0;
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            if (w->mirrored && driver::Current().SetCaption) driver::Current().SetCaption(hwnd, w->text);
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || !lParam) return 0;
            size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            auto* out = reinterpret_cast<LPWSTR>(lParam);
            w->text.copy(out, n);
            out[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lParam);
            HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
            HICON previous = slot;
            slot = icon;
            if (w->mirrored && driver::Current().SetIcon)
                driver::Current().SetIcon(hwnd, wParam == ICON_BIG ? ICON_BIG : ICON_SMALL, icon);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
        case WM_ICONERASEBKGND:
            return 1;
        default:
            return 0;
    }
}
