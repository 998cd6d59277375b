// Input on GTK windows: the keys the dialog manager and the window system handle, the mouse on
// the client area, capture as a pointer grab, and moves and sizes started by the window system.
#include "gtk_private.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace gtk_driver {
namespace {

// Mouse key-state flags of the mouse messages.
constexpr WPARAM kLeftButton = 0x0001;
constexpr WPARAM kRightButton = 0x0002;
constexpr WPARAM kShiftKey = 0x0004;
constexpr WPARAM kControlKey = 0x0008;
constexpr WPARAM kMiddleButton = 0x0010;

HWND g_captured = nullptr;

HWND Handle(gpointer data) {
    return static_cast<HWND>(data);
}

UINT VirtualKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return VK_RETURN;
        case GDK_KEY_Escape:
            return VK_ESCAPE;
        case GDK_KEY_F1:
            return VK_F1;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            return VK_SPACE;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return VK_TAB;
        case GDK_KEY_F4:
            return VK_F4;
        default:
            return 0;
    }
}

// Whether a child widget of the client area (the engine's web view) has the keyboard focus.
bool ChildHasFocus(const TopLevel& t) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(t.window));
    return focus && t.client && focus != t.client && focus != t.canvas &&
           gtk_widget_is_ancestor(focus, t.client);
}

// Keys go to the page while the page has the focus; only the window's own shortcuts are taken
// from it: Alt+Space (the system menu), Alt+F4 (close) and F1 (help), as in any browser.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    TopLevel* t = Find(Handle(data));
    const UINT key = VirtualKey(event->keyval);
    if (!t || !t->enabled || !key) return FALSE;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    const bool control = (event->state & GDK_CONTROL_MASK) != 0;
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    const bool windowShortcut =
        (alt && (key == VK_SPACE || key == VK_F4)) || (key == VK_F1 && !shift && !control && !alt);
    if (!windowShortcut && ChildHasFocus(*t)) return FALSE;
    if (alt && key == VK_SPACE) RememberMenuTrigger(*t);
    driver::ReportKey(t->hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, shift, control, alt);
    return TRUE;
}

WPARAM KeyState(guint state) {
    WPARAM flags = 0;
    if (state & GDK_BUTTON1_MASK) flags |= kLeftButton;
    if (state & GDK_BUTTON2_MASK) flags |= kMiddleButton;
    if (state & GDK_BUTTON3_MASK) flags |= kRightButton;
    if (state & GDK_SHIFT_MASK) flags |= kShiftKey;
    if (state & GDK_CONTROL_MASK) flags |= kControlKey;
    return flags;
}

// Mouse events of the canvas, or of the whole window while it has the capture.
TopLevel* MouseTarget(gpointer data, GdkEvent* event) {
    TopLevel* t = Find(Handle(data));
    if (!t || !t->enabled) return nullptr;
    if (g_captured == t->hwnd || gtk_get_event_widget(event) == t->canvas) return t;
    return nullptr;
}

void ReportAt(TopLevel& t, UINT message, WPARAM flags, double rootX, double rootY) {
    int x = 0, y = 0;
    if (!ClientOrigin(t, &x, &y)) return;
    driver::ReportMouse(t.hwnd, message, flags, static_cast<int>(rootX) - x, static_cast<int>(rootY) - y);
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
    const bool press = event->type == GDK_BUTTON_PRESS;
    if (!press && event->type != GDK_BUTTON_RELEASE) return FALSE;  // double clicks come as presses too
    TopLevel* t = MouseTarget(data, reinterpret_cast<GdkEvent*>(event));
    if (!t) return FALSE;
    struct Button {
        UINT down, up;
        WPARAM flag;
    };
    static const Button buttons[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, kLeftButton},
                                     {WM_MBUTTONDOWN, WM_MBUTTONUP, kMiddleButton},
                                     {WM_RBUTTONDOWN, WM_RBUTTONUP, kRightButton}};
    if (event->button < 1 || event->button > 3) return FALSE;
    const Button& b = buttons[event->button - 1];
    // GDK gives the state before the event; the messages carry the state after it.
    WPARAM flags = KeyState(event->state);
    flags = press ? (flags | b.flag) : (flags & ~b.flag);
    ReportAt(*t, press ? b.down : b.up, flags, event->x_root, event->y_root);
    return FALSE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    if (TopLevel* t = MouseTarget(data, reinterpret_cast<GdkEvent*>(event)))
        ReportAt(*t, WM_MOUSEMOVE, KeyState(event->state), event->x_root, event->y_root);
    return FALSE;
}

gboolean OnCanvasLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    if (event->detail != GDK_NOTIFY_INFERIOR && Find(Handle(data))) driver::ReportMouseLeft(Handle(data));
    return FALSE;
}

GdkDevice* Pointer() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

void ConnectInput(TopLevel& t) {
    const gpointer data = static_cast<gpointer>(t.hwnd);
    g_signal_connect(t.window, "key-press-event", G_CALLBACK(OnKeyPress), data);
    gtk_widget_add_events(t.canvas, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(t.window, "button-press-event", G_CALLBACK(OnButton), data);
    g_signal_connect(t.window, "button-release-event", G_CALLBACK(OnButton), data);
    g_signal_connect(t.window, "motion-notify-event", G_CALLBACK(OnMotion), data);
    g_signal_connect(t.canvas, "leave-notify-event", G_CALLBACK(OnCanvasLeave), data);
}

bool ClientOrigin(const TopLevel& t, int* x, int* y) {
    if (!t.client || !gtk_widget_get_realized(t.client)) return false;
    gdk_window_get_origin(gtk_widget_get_window(t.client), x, y);
    // A container without a window of its own lies at its allocation in its parent's window.
    if (!gtk_widget_get_has_window(t.client)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(t.client, &allocation);
        *x += allocation.x;
        *y += allocation.y;
    }
    return true;
}

// Capture is a grab of the pointer: every pointer event goes to the window until it is released.
void SetCapture(HWND hwnd, bool captured) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return;
    if (!captured) {
        if (g_captured != hwnd) return;
        gdk_seat_ungrab(seat);
        g_captured = nullptr;
        return;
    }
    TopLevel* t = Find(hwnd);
    GdkWindow* window = t ? gtk_widget_get_window(t->window) : nullptr;
    if (!window) return;
    GdkEvent* trigger = gtk_get_current_event();
    const GdkGrabStatus status = gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                                               trigger, nullptr, nullptr);
    if (trigger) gdk_event_free(trigger);
    // A window that is not on screen cannot grab; the core still keeps its capture state.
    g_captured = status == GDK_GRAB_SUCCESS ? hwnd : nullptr;
}

// The pointer's position on the screen.
bool GetCursorPos(POINT* pt) {
    GdkDevice* pointer = Pointer();
    if (!pointer || !pt) return false;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    *pt = POINT{x, y};
    return true;
}

// A program can start a move or size only where a window manager does it for the program: on
// X11 one that lists _NET_WM_MOVERESIZE among the hints it supports (none does under a bare X
// server), on Wayland always (the compositor moves every window).
bool CanMoveSize() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                                   gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) return true;
#endif
    return false;
}

bool HasWindowManager() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display))
        return gdk_x11_screen_supports_net_wm_hint(
            gdk_display_get_default_screen(display),
            gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
#endif
    return true;
}

// Hands an interactive move (SC_MOVE) or size (SC_SIZE, with an edge in its low bits) to the
// window manager, as a keyboard-driven one since it comes from a menu or a key.
bool BeginMoveSize(HWND hwnd, UINT command) {
    TopLevel* t = Find(hwnd);
    GdkDevice* pointer = Pointer();
    if (!t || !pointer || !CanMoveSize()) return false;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const guint32 time = gtk_get_current_event_time();
    if ((command & 0xFFF0) == SC_MOVE) {
        gtk_window_begin_move_drag(GTK_WINDOW(t->window), 0, x, y, time);
        return true;
    }
    if ((command & 0xFFF0) != SC_SIZE) return false;
    // The edges in the order of the sizing codes 1 to 8 (left, right, top, top-left, ...).
    static const GdkWindowEdge edges[] = {GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_EAST,
                                          GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_NORTH_WEST,
                                          GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_SOUTH,
                                          GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
    const UINT edge = command & 0xF;
    gtk_window_begin_resize_drag(GTK_WINDOW(t->window),
                                 edge >= 1 && edge <= 8 ? edges[edge - 1] : GDK_WINDOW_EDGE_SOUTH_EAST, 0, x,
                                 y, time);
    return true;
}

}  // namespace gtk_driver
