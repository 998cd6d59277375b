// The seam between the window manager and the screen.
//
// The core (platform/win32) owns every Windows behaviour: the handle table, message order, the
// queue and its loops, dialog templates, the system menu's contents and the dialog keys. A driver
// only mirrors top-level windows on a screen and reports what the user does back through the
// inbound door below; it never calls a window procedure itself.
//
// The driver is one flat table of entry points. A driver fills the entries it changes and leaves
// the rest null; the core falls back to a default for every null entry (usually: nothing to show).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;

namespace driver {

// What the core tells a driver about a new top-level window.
struct TopLevelInfo {
    DWORD style;
    DWORD exStyle;
    HWND owner;
    RECT clientRect;  // in screen coordinates
    RECT windowRect;  // the frame around it as the core estimates it, in screen coordinates
};

// The icon a message box shows beside its text.
enum class MessageBoxIcon { None, Error, Question, Warning, Information };

struct MessageBoxButton {
    int id;              // IDOK, IDCANCEL, IDYES or IDNO: what ReportCommand reports for it
    std::wstring label;  // '&' marks the mnemonic, as in a menu item's text
};

// Everything a message box shows, as the core decided it from the caller's flags; the driver
// shows it as it is. Text and caption are shown literally.
struct MessageBoxInfo {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;  // the MB_* flags the caller asked for, kept for the record; not for showing
    std::vector<MessageBoxButton> buttons;  // left to right
    int defaultId;                          // the button that Enter presses
    MessageBoxIcon icon;
    bool closable;  // whether the title bar offers to close the box (reported with ReportCloseRequest)
};

struct Driver {
    const char* name;
    // Connects to the screen. False, with a reason, when none can be opened.
    bool (*Open)(std::string* whyNot);
    // A top-level window has been created (hidden). The driver makes its mirror.
    void (*CreateTopLevel)(HWND hwnd, const TopLevelInfo& info);
    void (*DestroyTopLevel)(HWND hwnd);
    // Show state changed: SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_RESTORE.
    void (*ShowTopLevel)(HWND hwnd, int showCommand);
    // The core moved or sized a window; clientRect is in screen coordinates.
    void (*SetClientRect)(HWND hwnd, const RECT& clientRect);
    void (*SetCaption)(HWND hwnd, const std::wstring& caption);
    void (*SetIcon)(HWND hwnd, int which, HICON icon);  // which: ICON_BIG or ICON_SMALL
    void (*SetEnabled)(HWND hwnd, bool enabled);
    // Part of the client area needs painting; the driver reports WM_PAINT when it can draw.
    void (*Invalidate)(HWND hwnd);
    // A message box window 'box' has been created; the driver shows it and reports the button
    // pressed with ReportCommand(box, id) or a close request with ReportClose(box).
    void (*ShowMessageBox)(HWND box, const MessageBoxInfo& info);
    // Opens the window's system menu; a choice is reported with ReportSysCommand(hwnd, id).
    void (*ShowSystemMenu)(HWND hwnd, HMENU menu);
    // Starts an interactive move (SC_MOVE) or size (SC_SIZE) by the window system.
    bool (*BeginMoveSize)(HWND hwnd, UINT command);
    // Mouse capture mirrored on the screen (a pointer grab), or released.
    void (*SetCapture)(HWND hwnd, bool captured);
    // Puts a native widget (the browser's view) into the client area of a top-level window at
    // bounds in client coordinates, or moves it there; false where the window has no native
    // client area.
    bool (*PlaceChild)(HWND hwnd, void* widget, const RECT& bounds);
    // Pointer position in screen coordinates.
    bool (*GetCursorPos)(POINT* pt);
    // Whether the window system lets a program start an interactive move or size.
    bool (*CanMoveSize)();
    // Draws an icon's image at client coordinates on the native context of a WM_PAINT in progress
    // (the one the driver passed to ReportPaint), at the icon's default size.
    void (*DrawIcon)(void* nativeContext, int x, int y, HICON icon);
    // The work area (the monitor less panels and docks) of the monitor a window is on, in screen
    // coordinates: where a maximised window goes.
    bool (*GetWorkArea)(HWND hwnd, RECT* workArea);
    // Whether the window system can minimise (iconify) a window: nothing can without a window
    // manager. A window the window system cannot minimise stays as it is.
    bool (*CanMinimize)(HWND hwnd);
};

// The driver linked into the program: each driver library defines this once.
const Driver& LinkedDriver();

// The driver in use, installed once before the first window is created. Null entries fall back
// to defaults. The table must outlive every window.
void Install(const Driver* driver);
const Driver& Current();

// What a driver may read of the core to show a window: the image of an icon best fitting a square
// size in pixels, which the icon keeps (null for a handle that is no live icon), and the square
// sizes the icon has images of, largest first.
GdkPixbuf* IconImage(HICON icon, int size);
std::vector<int> IconSizes(HICON icon);

// The inbound door: how a driver reports what the user and the window system did. Each call
// queues or sends the matching window messages; none re-enters a driver.
void ReportCloseRequest(HWND hwnd);                       // the close box: WM_SYSCOMMAND SC_CLOSE
void ReportSysCommand(HWND hwnd, UINT command);           // a system menu choice or title-bar button
void ReportCommand(HWND hwnd, UINT id);                   // a button: WM_COMMAND id
void ReportClientSize(HWND hwnd, int width, int height);  // the window system sized the client area
void ReportMoved(HWND hwnd, int screenX, int screenY);    // the client area's origin moved
void ReportShowState(HWND hwnd, int showCommand);         // minimised, maximised or restored by the WM
void ReportActivated(HWND hwnd, bool active);
void ReportKey(HWND hwnd, UINT message, UINT virtualKey, bool shift, bool control, bool alt);
void ReportMouse(HWND hwnd, UINT message, WPARAM wParam, int clientX, int clientY);
void ReportPaint(HWND hwnd, void* nativeContext);  // the driver can draw now: send WM_PAINT
void ReportMouseLeft(HWND hwnd);                   // the pointer left the window

}  // namespace driver

