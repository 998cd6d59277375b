// Shared state of the GTK driver: the mirror of each top-level window the core shows.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "drivers/driver.h"

namespace gtk_driver {

struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventFree>;

// The GTK side of one top-level window. Signal handlers get the HWND as their data and look the
// record up again, so a handler that fires after the window is gone finds nothing and does nothing.
struct TopLevel {
    HWND hwnd = nullptr;
    GtkWidget* window = nullptr;  // GtkWindow (or the GtkMessageDialog of a message box)
    bool messageBox = false;

    // Title bar: the system menu button (the small icon) and our own window buttons.
    GtkWidget* header = nullptr;
    GtkWidget* iconButton = nullptr;
    GtkWidget* iconImage = nullptr;
    GtkWidget* minimizeButton = nullptr;
    GtkWidget* maximizeButton = nullptr;
    GtkWidget* closeButton = nullptr;

    // Client area (see gtk_client_area.cpp): a drawing area at the bottom, stretched over the
    // area, and the children the core places in it (the browser's view).
    GtkWidget* client = nullptr;
    GtkWidget* canvas = nullptr;
    GtkWidget* menu = nullptr;  // the open system menu, if any
    // The click or key that asked for the system menu: the core opens the menu later, from its
    // queue, and GTK needs the event to pop a menu up.
    EventPtr menuTrigger;

    DWORD style = 0;
    DWORD exStyle = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool enabled = true;
    bool active = false;
    bool maximized = false;  // as the window system shows it
    // Without a window manager the driver maximises itself: the frame covers the work area.
    bool filling = false;
    // The frame the core estimates around the client area, until the window is on screen.
    RECT frameInsets{};
    // The client area (screen coordinates) the window had last while neither maximised nor
    // minimised: where a restore goes back to without a window manager.
    RECT normal{};
    // The size and origin last reported to the core.
    int lastWidth = -1, lastHeight = -1;
    int lastX = G_MININT, lastY = G_MININT;
};

// The record of a mirrored window, or null.
TopLevel* Find(HWND hwnd);

// Window entry points (gtk_window.cpp).
void CreateTopLevel(HWND hwnd, const driver::TopLevelInfo& info);
void DestroyTopLevel(HWND hwnd);
void ShowTopLevel(HWND hwnd, int showCommand);
void SetClientRect(HWND hwnd, const RECT& clientRect);
void SetCaption(HWND hwnd, const std::wstring& caption);
void SetIcon(HWND hwnd, int which, HICON icon);
void SetEnabled(HWND hwnd, bool enabled);
void Invalidate(HWND hwnd);
bool PlaceChild(HWND hwnd, void* widget, const RECT& bounds);
void DrawIcon(void* nativeContext, int x, int y, HICON icon);
bool GetWorkArea(HWND hwnd, RECT* workArea);
bool CanMinimize(HWND hwnd);

// Client area (gtk_client_area.cpp). 'allocated' is called with the area's new allocation before
// its children are placed; PlaceInClientArea puts a child in the area at bounds relative to it,
// or moves it there, and fails for a child that belongs to another container.
using ClientAllocated = void (*)(gpointer data, const GtkAllocation& allocation);
GtkWidget* NewClientArea(ClientAllocated allocated, gpointer data);
bool PlaceInClientArea(GtkWidget* area, GtkWidget* child, const RECT& bounds);

// Registers a record made by a window or message box module; the registry owns it.
TopLevel& Register(HWND hwnd, GtkWidget* window);
// Drops a record and disconnects every handler that carries its HWND; returns the GTK window.
GtkWidget* Unregister(HWND hwnd);

// Input (gtk_input.cpp): keys and the mouse on a window, capture and the pointer.
void ConnectInput(TopLevel& t);
void SetCapture(HWND hwnd, bool captured);
bool GetCursorPos(POINT* pt);
bool CanMoveSize();
// Whether a window manager maximises and restores windows when asked (none under a bare X server).
bool HasWindowManager();
bool BeginMoveSize(HWND hwnd, UINT command);
// The client area's origin in screen coordinates, if the window is on screen.
bool ClientOrigin(const TopLevel& t, int* x, int* y);

// System menu (gtk_menu.cpp).
void ShowSystemMenu(HWND hwnd, HMENU menu);
void CloseSystemMenu(TopLevel& t);
// Keeps the event being handled as the one that asked for the system menu.
void RememberMenuTrigger(TopLevel& t);

// Message boxes (gtk_message_box.cpp).
void ShowMessageBox(HWND box, const driver::MessageBoxInfo& info);

// Icons: a new reference to the icon's image at exactly size × size pixels, or null.
GdkPixbuf* IconPixbuf(HICON icon, int size);

}  // namespace gtk_driver
