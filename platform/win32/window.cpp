// The window manager: window classes, the handle table, creation, destruction, show state,
// position and the window's own data.
#include "core.h"
#include "drivers/driver.h"

#include <algorithm>
#include <map>

namespace win32 {
namespace {

// What a registered class gives its windows: the procedure each new window starts with, and the
// large and small icons stored at registration.
struct WindowClass {
    WNDPROC proc;
    HICON icon;
    HICON smallIcon;
};

// Registered classes by the key ClassKey makes, so a class registered by name and one by number
// never collide; the map lives for the process and is never emptied here.
std::map<std::wstring, WindowClass>& Classes() {
    static std::map<std::wstring, WindowClass> classes;
    return classes;
}

// Handles are opaque numbers, never addresses: a stale handle can be detected, not dereferenced.
std::map<HWND, std::unique_ptr<Window>>& Table() {
    // Owns every live window; erasing an entry frees the Window, so a pointer from FromHandle
    // lasts only until DestroyWindow finishes with that handle.
    static std::map<HWND, std::unique_ptr<Window>> table;
    return table;
}

// Live handles in the order they were created; TopLevelWindows and the owned-and-child sweep in
// DestroyWindow walk it, and every path that drops a handle from Table also removes it here.
std::vector<HWND>& CreationOrder() {
    static std::vector<HWND> order;
    return order;
}

// Each new handle takes this value and the counter then advances by two, so handles are distinct
// nonzero numbers and a destroyed handle is not handed out again while the counter grows.
uintptr_t g_nextHandle = 0x10010;
HWND g_activeWindow = nullptr;
HWND g_focusWindow = nullptr;

// A numeric name such as MAKEINTRESOURCE(5) becomes L"#5"; any other pointer is read as a
// null-terminated string, which must not be null here.
std::wstring ClassKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
    return name;
}

bool IsTopLevel(const Window& w) {
    return (w.style & WS_CHILD) == 0;
}

// The work area of the window's monitor, or the whole screen where the driver does not say.
RECT WorkArea(HWND hwnd) {
    // Falls back to the full screen both when the driver has no GetWorkArea hook and when the hook
    // returns false.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT area = screen;
    if (driver::Current().GetWorkArea && driver::Current().GetWorkArea(hwnd, &area)) return area;
    return screen;
}

}  // namespace

// The single lookup every API below goes through: an unknown or already destroyed handle yields
// null rather than a dangling pointer.
Window* FromHandle(HWND hwnd) {
    auto it = Table().find(hwnd);
    return it == Table().end() ? nullptr : it->second.get();
}

// Windows without WS_CHILD, in creation order; a handle left in CreationOrder without a table
// entry is skipped.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> result;
    for (HWND h : CreationOrder()) {
        if (Window* w = FromHandle(h); w && IsTopLevel(*w)) result.push_back(h);
    }
    return result;
}

int CaptionHeight() {
    return 23;
}
int FrameWidth() {
    return 8;
}

// Derives the frame from the client area: children have none; WS_THICKFRAME gives 8 on each side,
// otherwise any WS_CAPTION bit gives 3; the full WS_CAPTION pair also adds the 23-pixel caption
// above. With WS_OVERLAPPEDWINDOW, client {0,0,100,100} gives window {-8,-31,108,108}.
void UpdateWindowRectFromClient(Window& w) {
    w.windowRect = w.clientRect;
    if (w.style & WS_CHILD) return;
    int frame = (w.style & WS_THICKFRAME) ? FrameWidth() : ((w.style & WS_CAPTION) ? 3 : 0);
    w.windowRect.left -= frame;
    w.windowRect.right += frame;
    w.windowRect.bottom += frame;
    w.windowRect.top -= frame + (((w.style & WS_CAPTION) == WS_CAPTION) ? CaptionHeight() : 0);
}

// Stores the new client area, rederives the frame, then reports: WM_MOVE only when the origin
// changed, WM_SIZE when the size changed or for any sizeKind other than SIZE_RESTORED, so
// minimising or maximising always notifies even at an unchanged size.
void ApplyClientRect(HWND hwnd, const RECT& clientRect, UINT sizeKind) {
    Window* w = FromHandle(hwnd);
    if (!w) return;
    const RECT old = w->clientRect;
    w->clientRect = clientRect;
    UpdateWindowRectFromClient(*w);
    const bool moved = old.left != clientRect.left || old.top != clientRect.top;
    const bool sized = (old.right - old.left) != (clientRect.right - clientRect.left) ||
                       (old.bottom - old.top) != (clientRect.bottom - clientRect.top);
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(clientRect.left, clientRect.top));
    if (sized || sizeKind != SIZE_RESTORED) {
        SendMessageW(hwnd, WM_SIZE, sizeKind,
                     MAKELPARAM(clientRect.right - clientRect.left, clientRect.bottom - clientRect.top));
    }
}

HWND CurrentActiveWindow() {
    return g_activeWindow;
}
void SetActiveWindowRecord(HWND hwnd) {
    g_activeWindow = hwnd;
}

}  // namespace win32

using namespace win32;

// Registers a window class for this process; a second registration of a name fails.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    // A class needs both a name and a procedure; anything missing fails with
    // ERROR_INVALID_PARAMETER before the map is touched.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // emplace keeps the first registration: a second one under the same key leaves the stored
    // procedure and icons unchanged.
    auto [it, inserted] =
        Classes().emplace(ClassKey(wc->lpszClassName), WindowClass{wc->lpfnWndProc, wc->hIcon, wc->hIconSm});
    if (!inserted) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    // The result counts registrations: the first class gets 0xC001, the second 0xC002; it is not
    // used to look classes up later.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

// Creates a window of a registered class; top-level windows get a mirror from the driver.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    // The public entry always asks for a driver mirror; CreateWindowImpl still gives one only to
    // windows without WS_CHILD.
    return win32::CreateWindowImpl(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                                   instance, param, true);
}

namespace win32 {

// Lookup, handle allocation and frame arithmetic come first; then the window receives WM_NCCREATE
// and WM_CREATE, and because either message may destroy it the handle is checked again after each
// step.
HWND CreateWindowImpl(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU, HINSTANCE instance, LPVOID param,
                      bool mirror) {
    auto cls = Classes().find(ClassKey(className ? className : L""));
    if (cls == Classes().end()) {
        SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    // A parent, when given, must be live; a null parent is allowed for both children and top-level
    // windows.
    if (parent && !FromHandle(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    HWND hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 2;
    window->handle = hwnd;
    window->className = ClassKey(className);
    window->proc = cls->second.proc;
    // WS_VISIBLE is held back so the window is shown only after WM_CREATE succeeds, through
    // ShowWindow at the end, which sends WM_SHOWWINDOW.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->text = windowName ? windowName : L"";
    window->mirrored = mirror && !(style & WS_CHILD);
    // The same argument is a parent for a child and an owner for a top-level window; GetParent
    // reads it back from whichever field was set.
    if (style & WS_CHILD) {
        window->parent = parent;
    } else {
        window->owner = parent;
    }
    // A default x resets y as well; a default width gives 640 by 480 and discards the height
    // passed.
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    window->windowRect = {x, y, x + width, y + height};
    window->clientRect = window->windowRect;
    // The given rectangle is the outer frame for top-level windows. Example with
    // WS_OVERLAPPEDWINDOW at (0,0) and 640 by 480: the probe's frame around an empty client is
    // {-8,-31,8,8}, so the client becomes {8,31,632,472}.
    if (!(style & WS_CHILD)) {
        // The given size is the frame's; derive the client area inside it.
        Window probe = {};
        probe.style = style;
        probe.clientRect = {0, 0, 0, 0};
        UpdateWindowRectFromClient(probe);
        window->clientRect = {x - probe.windowRect.left, y - probe.windowRect.top,
                              x + width - probe.windowRect.right, y + height - probe.windowRect.bottom};
        // A frame too small for its decorations collapses the client to zero width or height
        // instead of a negative size.
        if (window->clientRect.right < window->clientRect.left)
            window->clientRect.right = window->clientRect.left;
        if (window->clientRect.bottom < window->clientRect.top)
            window->clientRect.bottom = window->clientRect.top;
    }
    // The reference stays valid after the unique_ptr moves into the table, but only while the
    // handle lives; each later use is preceded by a FromHandle check.
    Window& w = *window;
    Table().emplace(hwnd, std::move(window));
    CreationOrder().push_back(hwnd);

    CREATESTRUCTW cs{param,      instance,  nullptr, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // AllowCreation may refuse before any message is sent; the handle is then removed directly,
    // without DestroyWindow, so the window never sees WM_DESTROY.
    if (!AllowCreation(hwnd, &cs)) {
        // Refused before its first message: the handle goes without any.
        auto& order = CreationOrder();
        order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
        Table().erase(hwnd);
        return nullptr;
    }
    // A zero result from WM_NCCREATE aborts creation through DestroyWindow, so the window gets its
    // destroy messages.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!FromHandle(hwnd)) return nullptr;
    // The driver mirror is made after WM_NCCREATE and before WM_CREATE, so code in WM_CREATE
    // already has a top-level to work with; a driver without the hook leaves the window
    // unmirrored.
    if (w.mirrored && driver::Current().CreateTopLevel) {
        driver::Current().CreateTopLevel(
            hwnd, driver::TopLevelInfo{w.style, w.exStyle, w.owner, w.clientRect, w.windowRect});
        if (!w.text.empty() && driver::Current().SetCaption) driver::Current().SetCaption(hwnd, w.text);
    }
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (FromHandle(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
    return FromHandle(hwnd) ? hwnd : nullptr;
}

}  // namespace win32

// Destroys a window and its children: WM_DESTROY, then WM_NCDESTROY, then the handle is gone.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    // The destroying flag makes a second DestroyWindow on the same handle, from a message handler
    // or the recursive sweep, fail instead of running the teardown twice.
    Window* w = FromHandle(hwnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->destroying = true;
    // Hidden first, so the mirror and listeners see WM_SHOWWINDOW before the window goes.
    if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
    // Owned windows and children go first, as on Windows.
    for (HWND other : std::vector<HWND>(CreationOrder())) {
        Window* o = FromHandle(other);
        if (o && !o->destroying && (o->parent == hwnd || o->owner == hwnd)) DestroyWindow(other);
    }
    // WM_DESTROY comes while input and device contexts still exist; WM_NCDESTROY is the last
    // message, after which the subclass chain of this window is dropped.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    ForgetWindowInput(hwnd);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    ForgetDeviceContexts(hwnd);
    w = FromHandle(hwnd);
    if (w && w->mirrored && driver::Current().DestroyTopLevel) driver::Current().DestroyTopLevel(hwnd);
    DestroySystemMenu(hwnd);
    // Cleared so GetActiveWindow and GetFocus stop naming the handle; they also check the table,
    // so a stale value would read as null anyway.
    if (g_activeWindow == hwnd) g_activeWindow = nullptr;
    if (g_focusWindow == hwnd) g_focusWindow = nullptr;
    DiscardQueuedMessages(hwnd);
    auto& order = CreationOrder();
    order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
    // Erasing the entry frees the Window; no pointer to it may be used after this line.
    Table().erase(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return FromHandle(hwnd) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    return w && (w->style & WS_VISIBLE) != 0;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    return w && (w->style & WS_DISABLED) == 0;
}

// Enables or disables input to a window; returns whether it was disabled before.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = FromHandle(hwnd);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    // Asking for the state the window is already in changes nothing and sends no WM_ENABLE.
    if (enable == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    // The driver hears first, then the window gets WM_ENABLE with the new state.
    if (w->mirrored && driver::Current().SetEnabled) driver::Current().SetEnabled(hwnd, enable != 0);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    return w && (w->style & WS_MINIMIZE) != 0;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    return w && (w->style & WS_MAXIMIZE) != 0;
}

namespace win32 {

// Applies a show state to the model and sends the messages Windows sends; 'fromDriver' marks a
// change the window system made itself, which is not mirrored back to it.
BOOL ApplyShowState(HWND hwnd, int cmd, bool fromDriver) {
    // The return value is the visibility before the call, as ShowWindow reports it.
    Window* w = FromHandle(hwnd);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool wasMinimized = (w->style & WS_MINIMIZE) != 0;
    const bool wasMaximized = (w->style & WS_MAXIMIZE) != 0;
    // Changes the driver itself reported are not sent back to it, which keeps a driver event from
    // being echoed as a new request.
    auto mirror = [&](int state) {
        if (!fromDriver && w->mirrored && driver::Current().ShowTopLevel)
            driver::Current().ShowTopLevel(hwnd, state);
    };
    auto clientSize = [](const RECT& r) { return std::pair{r.right - r.left, r.bottom - r.top}; };
    switch (cmd) {
        case SW_HIDE:
            // Hiding an already hidden window sends nothing and returns FALSE.
            if (!wasVisible) return FALSE;
            SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
            w->style &= ~WS_VISIBLE;
            mirror(SW_HIDE);
            break;
        case SW_SHOW:
        case SW_SHOWNORMAL:
            if (!wasVisible) {
                SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
                w->style |= WS_VISIBLE;
                mirror(SW_SHOWNORMAL);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            // SW_SHOWNORMAL on a minimised or maximised window also restores it, through a second
            // pass with the same fromDriver.
            if (cmd == SW_SHOWNORMAL && (wasMinimized || wasMaximized))
                return ApplyShowState(hwnd, SW_RESTORE, fromDriver);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED: {
            // Where the window system cannot iconify the window it stays as it is, page and all.
            if (!fromDriver && w->mirrored && driver::Current().CanMinimize &&
                !driver::Current().CanMinimize(hwnd))
                return ApplyShowState(hwnd, SW_SHOW, fromDriver);
            if (!wasVisible) {
                w->style |= WS_VISIBLE;
                SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            if (wasMinimized) return wasVisible;
            // The restore rectangle is saved only from the normal state, so minimising a maximised
            // window and then restoring returns to the size before maximising.
            if (!wasMaximized) w->restoreRect = w->clientRect;
            w->style |= WS_MINIMIZE;
            mirror(SW_SHOWMINIMIZED);
            // A minimised window keeps its place but has an empty client area.
            RECT iconic{w->clientRect.left, w->clientRect.top, w->clientRect.left, w->clientRect.top};
            ApplyClientRect(hwnd, iconic, SIZE_MINIMIZED);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        }
        case SW_MAXIMIZE: {
            if (!wasVisible) {
                w->style |= WS_VISIBLE;
                SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            // Maximising an already maximised window that is not minimised sends nothing more.
            if (wasMaximized && !wasMinimized) return wasVisible;
            if (!wasMinimized) w->restoreRect = w->clientRect;
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            mirror(SW_SHOWMAXIMIZED);
            // The client area below the caption on the work area, frame outside, as on Windows; the
            // window system's allocation, reported when it comes, has the last word.
            RECT full = WorkArea(hwnd);
            // Example: work area {0,0,1920,1080} gives client {0,23,1920,1080}; ApplyClientRect
            // then puts the frame outside it.
            full.top += CaptionHeight();
            ApplyClientRect(hwnd, full, SIZE_MAXIMIZED);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        }
        case SW_RESTORE: {
            if (!wasVisible) {
                w->style |= WS_VISIBLE;
                SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            }
            // Restoring a normal window only shows it and tells the driver; no WM_SIZE is sent.
            if (!wasMinimized && !wasMaximized) {
                mirror(SW_SHOWNORMAL);
                break;
            }
            // Both flags are cleared, so restoring a minimised window that had been maximised
            // returns it to the normal state, not to maximised.
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            mirror(SW_RESTORE);
            RECT back = w->restoreRect;
            // A restore rectangle with zero width and height means none was saved; the current
            // client area is kept instead.
            if (clientSize(back).first == 0 && clientSize(back).second == 0) back = w->clientRect;
            ApplyClientRect(hwnd, back, SIZE_RESTORED);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    return wasVisible;
}

}  // namespace win32

// Shows, hides, minimises, maximises or restores a window; returns whether it was visible.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    return ApplyShowState(hwnd, cmd, false);
}

// Moves or sizes a window; the size is the frame's, as on Windows.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* w = FromHandle(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The gaps between frame and client are kept: with dl=8, dt=31, dr=8, db=8, a frame of 640 by
    // 480 at (0,0) gives client {8,31,632,472}.
    RECT frame = w->windowRect;
    RECT client = w->clientRect;
    const int dl = client.left - frame.left, dt = client.top - frame.top;
    const int dr = frame.right - client.right, db = frame.bottom - client.bottom;
    if (!(flags & SWP_NOMOVE)) {
        OffsetRectBy(frame, x - frame.left, y - frame.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes count as zero, and the client below never becomes narrower or shorter
        // than zero.
        frame.right = frame.left + std::max(cx, 0);
        frame.bottom = frame.top + std::max(cy, 0);
    }
    RECT newClient{frame.left + dl, frame.top + dt, std::max(frame.left + dl, frame.right - dr),
                   std::max(frame.top + dt, frame.bottom - db)};
    // The driver is told before the model changes; ApplyClientRect then sends WM_MOVE and WM_SIZE,
    // with SIZE_MAXIMIZED while the window is zoomed.
    if (w->mirrored && driver::Current().SetClientRect) driver::Current().SetClientRect(hwnd, newClient);
    ApplyClientRect(hwnd, newClient, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED);
    // Show and hide flags are applied after the move, so the window is already at its new place
    // when it appears.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    // The repaint argument is not used; MoveWindow is SetWindowPos with both position and size
    // taken.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client area in client coordinates: left and top are always 0.
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = FromHandle(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {0, 0, w->clientRect.right - w->clientRect.left, w->clientRect.bottom - w->clientRect.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = FromHandle(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->windowRect;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = FromHandle(hwnd);
    if (!w || !pt) return FALSE;
    // Subtracts the client area's stored origin; nothing is added for a parent's own offset.
    pt->x -= w->clientRect.left;
    pt->y -= w->clientRect.top;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = FromHandle(hwnd);
    if (!w || !pt) return FALSE;
    pt->x += w->clientRect.left;
    pt->y += w->clientRect.top;
    return TRUE;
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!FromHandle(hwnd)) return FALSE;
    // The text goes through WM_SETTEXT, so the window procedure, or a subclass, decides what is
    // stored.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (!FromHandle(hwnd) || !buffer || maxCount <= 0) return 0;
    // maxCount, including room for the terminator, goes to WM_GETTEXT as its wParam; the result is
    // what the procedure returns.
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    if (!FromHandle(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Sets one of the window's values; returns the previous value.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = FromHandle(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Only the indexes below are kept per window; any other index fails with
    // ERROR_INVALID_PARAMETER and stores nothing.
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_USERDATA:
            previous = w->userData;
            w->userData = value;
            break;
        case GWLP_WNDPROC:
            // Replacing the procedure is how the subclass dispatcher installs itself and hands the
            // window back its own procedure.
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            previous = static_cast<LONG>(w->style);
            // Only the stored bits change: no message is sent and the driver is not told, so a
            // WS_VISIBLE or WS_DISABLED set here bypasses ShowWindow and EnableWindow.
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case DWLP_MSGRESULT:
            previous = w->dialogResult;
            w->dialogResult = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    // Success clears the last error, so a caller can tell a previous value of 0 from a failure.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    Window* w = FromHandle(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case DWLP_MSGRESULT:
            return w->dialogResult;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    // The pointer-sized value is truncated to 32 bits.
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w) return nullptr;
    // A child reports its parent; a top-level window reports its owner, possibly null.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND WINAPI GetActiveWindow() {
    // Checked against the table, so a handle that died without going through DestroyWindow's
    // clearing still reads as null.
    return FromHandle(g_activeWindow) ? g_activeWindow : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND previous = GetActiveWindow();
    if (!FromHandle(hwnd)) return nullptr;
    if (previous == hwnd) return previous;
    // The old window is told first, with the new one in lParam; the new one then gets WM_ACTIVATE
    // with wParam 1 and the old one.
    if (previous) SendMessageW(previous, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
    g_activeWindow = hwnd;
    if (Window* w = FromHandle(hwnd); w && w->owner) {
        // Recorded on the owner for GetLastActivePopup.
        if (Window* o = FromHandle(w->owner)) o->lastActivePopup = hwnd;
    }
    SendMessageW(hwnd, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(previous));
    return previous;
}

HWND WINAPI GetFocus() {
    return FromHandle(g_focusWindow) ? g_focusWindow : nullptr;
}

HWND WINAPI SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    // A null handle is allowed and clears the focus; an unknown handle changes nothing and returns
    // null.
    if (hwnd && !FromHandle(hwnd)) return nullptr;
    if (previous == hwnd) return previous;
    // WM_KILLFOCUS goes to the old window before the focus moves, so its handler still sees itself
    // as focused.
    if (previous) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    g_focusWindow = hwnd;
    if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

// The owned pop-up that was active last, or the window itself.
HWND WINAPI GetLastActivePopup(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w) return nullptr;
    // The recorded pop-up is returned only while it lives, is visible and is enabled; otherwise
    // the window itself is.
    if (Window* popup = FromHandle(w->lastActivePopup);
        popup && IsWindowVisible(popup->handle) && IsWindowEnabled(popup->handle))
        return popup->handle;
    return hwnd;
}
