// Internal state of the window manager, shared by the win32 rooms and the drivers.
#pragma once

#include <windows.h>

#include "service_calls.h"
#include "text/utf.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;

namespace win32 {

// Dialog-manager state of a window made from a template.
struct Dialog {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

// One window in the handle table.
struct Window {
    HWND handle = nullptr;
    std::wstring className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // child windows only
    HWND owner = nullptr;   // owned top-level windows
    RECT windowRect{};      // screen coordinates, frame included
    RECT clientRect{};      // screen coordinates of the client area
    std::wstring text;
    LONG_PTR userData = 0;
    LONG_PTR dialogResult = 0;  // DWLP_MSGRESULT
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HMENU systemMenu = nullptr;  // created on first GetSystemMenu(FALSE)
    bool mirrored = false;       // a top-level window the driver shows (message boxes are its own)
    bool destroying = false;
    bool needsPaint = false;
    RECT restoreRect{};              // the frame before minimise or maximise
    std::unique_ptr<Dialog> dialog;  // set for dialog-manager windows
    HWND lastActivePopup = nullptr;
};

// The window for a handle, or null for a handle that is not (or no longer) a window.
Window* FromHandle(HWND hwnd);
// Every live top-level window, in creation order.
std::vector<HWND> TopLevelWindows();

// CreateWindowExW, with the choice of whether the driver mirrors the window.
HWND CreateWindowImpl(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      bool mirror);

// Tells the computer-based-training hooks of a window whose handle exists, before its first
// message; false when a hook refuses the window.
bool AllowCreation(HWND hwnd, CREATESTRUCTW* cs);

// Applies a show state (SW_*) and sends the messages Windows sends; a change the window system
// made itself (fromDriver) is not mirrored back to the driver.
BOOL ApplyShowState(HWND hwnd, int showCommand, bool fromDriver);

// Drops the queued messages of a destroyed window.
void DiscardQueuedMessages(HWND hwnd);

// The system menu of a window is destroyed with it.
void DestroySystemMenu(HWND hwnd);
// Enables and greys the system menu's entries for the window's state before it is shown.
void UpdateSystemMenuState(HWND hwnd);

// The executable's module handle: the resources linked into the program belong to it.
HMODULE ExecutableModule();

inline void OffsetRectBy(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// Non-client metrics: the frame the layer reports around every captioned client area.
int CaptionHeight();
int FrameWidth();
// Recomputes the frame rectangle from the client rectangle.
void UpdateWindowRectFromClient(Window& w);

// Sets the client rectangle (screen coordinates) and sends WM_MOVE/WM_SIZE as Windows does.
void ApplyClientRect(HWND hwnd, const RECT& clientRect, UINT sizeKind);

// The queue's source on GLib's default main context; installed on first use.
void EnsureQueueSource();
// Pumps the thread's messages until 'done' is set or WM_QUIT arrives (which is posted again for
// the loop outside); returns false on WM_QUIT.
bool RunNestedLoop(const bool& done);
// A modal loop's end was asked for (EndDialog, a box answered). Loops wait for messages inside
// GLib's iteration, where engine callbacks and nested loops run too: a GetMessageW that such a
// turn returns from without a message gives its caller a WM_NULL, so that the loop running the
// ended dialog or box looks at its state again and ends whether or not a message ever comes.
void ModalLoopEnded();

// The native drawing context the driver handed over for the WM_PAINT in progress.
void* CurrentPaintContext(HWND hwnd);
// Device contexts of a destroyed window stop being valid handles.
void ForgetDeviceContexts(HWND hwnd);

// Icons
// The image of an icon best fitting a square size in pixels; the icon keeps ownership.
GdkPixbuf* IconImage(HICON icon, int size);
// The square sizes an icon has images of, largest first (drivers hand them all to the screen).
std::vector<int> IconSizes(HICON icon);

// Keyboard state the driver reported with the last key, for GetKeyState.
void SetModifierState(bool shift, bool control, bool alt);

// Creates a dialog from a template of at most 'size' bytes; a template inside a resource is also kept
// inside it.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param);
// Whether EndDialog was called for a dialog (a destroyed dialog counts as ended), and its result.
bool DialogEnded(HWND hwnd, INT_PTR* result);

// Message boxes: the dialog-manager window procedure behind MessageBoxW.
INT_PTR RunMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Capture and tracking
void ForgetWindowInput(HWND hwnd);
// Queues a mouse message reported by the driver: to the capture window when there is one, with the
// wheel's position in screen coordinates, and ends a requested leave tracking when the pointer
// is outside the window.
void RouteMouse(HWND hwnd, UINT message, WPARAM wParam, int clientX, int clientY);
void PointerLeft(HWND hwnd);

// Sends WM_PAINT now with a native drawing context behind BeginPaint's HDC.
void PaintNow(HWND hwnd, void* nativeContext);

// Diagnostics of the layer itself (not the program's TRACE output): one line on standard error.
void Diagnostic(const std::string& line);

// What RegisterApplicationRestart recorded.
struct RestartRegistration {
    bool registered = false;
    std::wstring commandLine;
    DWORD flags = 0;
};
RestartRegistration& Restart();

// Text conversion: the layer's one set of converters.
using text::FromUtf8;
using text::ToUtf8;

}  // namespace win32
