// Top-level windows on GTK: a GtkWindow with a header bar as its title bar and a client area in
// which the engine places its view. Everything the user does goes back through the inbound door.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "gtk_private.h"
#include "gtk_text.h"

namespace gtk_driver {
namespace {

constexpr int kSmallIconSize = 16;
constexpr int kIconSize = 32;

std::unordered_map<HWND, std::unique_ptr<TopLevel>>& Registry() {
    static std::unordered_map<HWND, std::unique_ptr<TopLevel>> registry;
    return registry;
}

gpointer Data(HWND hwnd) {
    return static_cast<gpointer>(hwnd);
}
HWND Handle(gpointer data) {
    return static_cast<HWND>(data);
}

GtkWidget* TitleButton(const char* iconName, const char* styleClass, const char* accessibleName) {
    GtkWidget* button = gtk_button_new_from_icon_name(iconName, GTK_ICON_SIZE_MENU);
    gtk_widget_set_can_focus(button, FALSE);  // title-bar buttons are not in the tab order
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    gtk_style_context_add_class(style, "titlebutton");
    gtk_style_context_add_class(style, styleClass);
    atk_object_set_name(gtk_widget_get_accessible(button), accessibleName);
    return button;
}

void UpdateMaximizeButton(TopLevel& t) {
    if (!t.maximizeButton) return;
    const bool zoomed = t.maximized || IsZoomed(t.hwnd);
    gtk_button_set_image(
        GTK_BUTTON(t.maximizeButton),
        gtk_image_new_from_icon_name(zoomed ? "window-restore-symbolic" : "window-maximize-symbolic",
                                     GTK_ICON_SIZE_MENU));
    atk_object_set_name(gtk_widget_get_accessible(t.maximizeButton), zoomed ? "Restore" : "Maximize");
}

void UpdateIcons(TopLevel& t) {
    const HICON small = t.smallIcon ? t.smallIcon : t.bigIcon;
    if (t.iconImage) {
        if (GdkPixbuf* image = IconPixbuf(small, kSmallIconSize)) {
            gtk_image_set_from_pixbuf(GTK_IMAGE(t.iconImage), image);
            g_object_unref(image);
        } else {
            gtk_image_set_from_icon_name(GTK_IMAGE(t.iconImage), "open-menu-symbolic", GTK_ICON_SIZE_MENU);
        }
    }
    // The window system picks the size it needs from the list: the small icon for lists and
    // title bars, the big one for switchers. Larger sizes (docks) come from the installed icon
    // theme under the program's id; a 256-pixel image here would be kept, and sent to the X
    // server, by every window and message box, which takes its owner's list.
    GList* list = nullptr;
    const std::pair<HICON, int> sizes[] = {{small, 16}, {small, 24}, {t.bigIcon, 32}, {t.bigIcon, 48}};
    for (auto [icon, size] : sizes) {
        if (GdkPixbuf* image = IconPixbuf(icon, size)) list = g_list_append(list, image);
    }
    gtk_window_set_icon_list(GTK_WINDOW(t.window), list);
    g_list_free_full(list, g_object_unref);
}

// Signal handlers. Each looks its record up from the HWND it carries.

// A click on the icon asks for the system menu, as SC_MOUSEMENU does on Windows.
void OnSystemMenuButton(GtkButton*, gpointer data) {
    TopLevel* t = Find(Handle(data));
    if (!t) return;
    RememberMenuTrigger(*t);
    driver::ReportSysCommand(t->hwnd, SC_MOUSEMENU);
}
void OnMinimize(GtkButton*, gpointer data) {
    driver::ReportSysCommand(Handle(data), SC_MINIMIZE);
}
void OnMaximize(GtkButton*, gpointer data) {
    driver::ReportSysCommand(Handle(data), IsZoomed(Handle(data)) ? SC_RESTORE : SC_MAXIMIZE);
}
void OnClose(GtkButton*, gpointer data) {
    driver::ReportSysCommand(Handle(data), SC_CLOSE);
}

// The window system's close request; GTK must not destroy the window itself: the core decides.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    TopLevel* t = Find(Handle(data));
    if (t && t->enabled) driver::ReportCloseRequest(t->hwnd);
    return TRUE;
}

// Whether the window shows in its normal state, neither maximised nor minimised.
bool ShowsNormal(const TopLevel& t) {
    GdkWindow* window = gtk_widget_get_window(t.window);
    const bool iconic = window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
    return !t.maximized && !t.filling && !iconic && !IsIconic(t.hwnd) && !IsZoomed(t.hwnd);
}

void ReportOrigin(TopLevel& t) {
    int x = 0, y = 0;
    if (!ClientOrigin(t, &x, &y)) return;
    if (ShowsNormal(t) && t.lastWidth >= 0) t.normal = RECT{x, y, x + t.lastWidth, y + t.lastHeight};
    if (x == t.lastX && y == t.lastY) return;
    t.lastX = x;
    t.lastY = y;
    driver::ReportMoved(t.hwnd, x, y);
}

// After a change of show state the window system's next allocation is the client area, even
// where it has the size the core had before (a window restored from minimised to maximised):
// the core's own guess of the new geometry is corrected by it.
void ReportNextAllocation(TopLevel& t) {
    t.lastWidth = t.lastHeight = -1;
    t.lastX = t.lastY = G_MININT;
    gtk_widget_queue_resize(t.client);
}

gboolean OnConfigure(GtkWidget*, GdkEvent*, gpointer data) {
    if (TopLevel* t = Find(Handle(data))) ReportOrigin(*t);
    return FALSE;
}

// The client area has its new size: the core hears of it before the children are placed.
void OnClientAllocated(gpointer data, const GtkAllocation& allocation) {
    TopLevel* t = Find(Handle(data));
    if (!t) return;
    // The core has no client area while minimised: what is allocated then is news after it.
    if (IsIconic(t->hwnd)) return;
    if (allocation.width != t->lastWidth || allocation.height != t->lastHeight) {
        t->lastWidth = allocation.width;
        t->lastHeight = allocation.height;
        driver::ReportClientSize(t->hwnd, allocation.width, allocation.height);
    }
    ReportOrigin(*t);
}

gboolean OnCanvasDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    if (Find(Handle(data))) driver::ReportPaint(Handle(data), cr);
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    TopLevel* t = Find(Handle(data));
    if (!t) return FALSE;
    const auto changed = event->changed_mask;
    if (!(changed & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))) return FALSE;
    const auto state = event->new_window_state;
    t->maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    const bool iconic = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const int shown = iconic ? SW_SHOWMINIMIZED : t->maximized ? SW_SHOWMAXIMIZED : SW_RESTORE;
    // The core's own requests come back here too; only a change it does not know is news.
    const int known = IsIconic(t->hwnd)   ? SW_SHOWMINIMIZED
                      : IsZoomed(t->hwnd) ? SW_SHOWMAXIMIZED
                                          : SW_RESTORE;
    if (shown != known) driver::ReportShowState(t->hwnd, shown);
    if (!iconic) ReportNextAllocation(*t);
    UpdateMaximizeButton(*t);
    return FALSE;
}

gboolean OnFocusChange(GtkWidget*, GdkEventFocus* event, gpointer data) {
    TopLevel* t = Find(Handle(data));
    const bool active = event->in != 0;
    if (t && t->active != active) {
        t->active = active;
        driver::ReportActivated(t->hwnd, active);
    }
    return FALSE;
}

void BuildTitleBar(TopLevel& t) {
    t.header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(t.header), FALSE);
    const gpointer data = Data(t.hwnd);
    if (t.style & WS_SYSMENU) {
        t.iconImage = gtk_image_new();
        t.iconButton = gtk_button_new();
        gtk_button_set_image(GTK_BUTTON(t.iconButton), t.iconImage);
        gtk_button_set_relief(GTK_BUTTON(t.iconButton), GTK_RELIEF_NONE);
        gtk_widget_set_can_focus(t.iconButton, FALSE);
        gtk_widget_set_valign(t.iconButton, GTK_ALIGN_CENTER);
        atk_object_set_name(gtk_widget_get_accessible(t.iconButton), "System menu");
        g_signal_connect(t.iconButton, "clicked", G_CALLBACK(OnSystemMenuButton), data);
        gtk_header_bar_pack_start(GTK_HEADER_BAR(t.header), t.iconButton);

        // Packed from the right edge: close, then maximise, then minimise.
        t.closeButton = TitleButton("window-close-symbolic", "close", "Close");
        g_signal_connect(t.closeButton, "clicked", G_CALLBACK(OnClose), data);
        gtk_header_bar_pack_end(GTK_HEADER_BAR(t.header), t.closeButton);
        if (t.style & WS_MAXIMIZEBOX) {
            t.maximizeButton = TitleButton("window-maximize-symbolic", "maximize", "Maximize");
            g_signal_connect(t.maximizeButton, "clicked", G_CALLBACK(OnMaximize), data);
            gtk_header_bar_pack_end(GTK_HEADER_BAR(t.header), t.maximizeButton);
        }
        if (t.style & WS_MINIMIZEBOX) {
            t.minimizeButton = TitleButton("window-minimize-symbolic", "minimize", "Minimize");
            g_signal_connect(t.minimizeButton, "clicked", G_CALLBACK(OnMinimize), data);
            gtk_header_bar_pack_end(GTK_HEADER_BAR(t.header), t.minimizeButton);
        }
    }
    gtk_widget_show_all(t.header);
    gtk_window_set_titlebar(GTK_WINDOW(t.window), t.header);
}

// The work area of the monitor the window is on (or of the primary one), empty if none is known.
GdkRectangle WorkArea(const TopLevel* t) {
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return area;
    GdkWindow* window = t ? gtk_widget_get_window(t->window) : nullptr;
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : nullptr;
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// Sizes the client area and places it where the core has it. The title bar is kept on the
// screen, as window managers keep it too: a window whose title bar is above the top edge could
// not be moved or closed without one. Without a window manager the frame's left edge is kept on
// the screen as well: nobody else would bring it back.
void Place(TopLevel& t, const RECT& clientRect) {
    const int width = std::max<int>(clientRect.right - clientRect.left, 1);
    const int height = std::max<int>(clientRect.bottom - clientRect.top, 1);
    GtkWindow* window = GTK_WINDOW(t.window);
    // A window that cannot be resized takes its size from its content's request.
    if (!(t.style & WS_THICKFRAME)) gtk_widget_set_size_request(t.client, width, height);
    gtk_window_resize(window, width, height);
    // GTK places a window by the visible top-left corner of its frame.
    int frameX = 0, frameY = 0;
    int x = 0, y = 0;
    if (ClientOrigin(t, &x, &y)) {
        if (x == clientRect.left && y == clientRect.top) return;
        // On screen, the real title bar and frame lie between the frame's corner and the client
        // area; the core's own frame metrics are an estimate.
        gtk_window_get_position(window, &frameX, &frameY);
        frameX = clientRect.left - (x - frameX);
        frameY = clientRect.top - (y - frameY);
    } else {
        frameX = clientRect.left - t.frameInsets.left;
        frameY = clientRect.top - t.frameInsets.top;
    }
    const GdkRectangle area = WorkArea(&t);
    frameY = std::max(frameY, area.y);
    if (!HasWindowManager()) frameX = std::max(frameX, area.x);
    gtk_window_move(window, frameX, frameY);
}

// The client area's distance from each edge of the frame's visible part (the title bar above
// it), measured on the window's widgets; the frame's invisible margins (resize borders and
// shadows) lie outside. Before the window is laid out, the core's estimate.
RECT VisibleFrameInsets(const TopLevel& t) {
    GtkAllocation client, header;
    gtk_widget_get_allocation(t.client, &client);
    if (client.width <= 1 || !t.header || !gtk_widget_get_visible(t.header)) return t.frameInsets;
    gtk_widget_get_allocation(t.header, &header);
    GdkRectangle frame;
    gdk_rectangle_union(&client, &header, &frame);
    return RECT{client.x - frame.x, client.y - frame.y, frame.x + frame.width - client.x - client.width,
                frame.y + frame.height - client.y - client.height};
}

// Without a window manager the driver maximises the window itself: the frame's visible part
// covers the work area and the client area is what is left of it.
void FillWorkArea(TopLevel& t) {
    const GdkRectangle area = WorkArea(&t);
    if (area.width <= 0 || area.height <= 0) return;
    const RECT insets = VisibleFrameInsets(t);
    Place(t, RECT{area.x + insets.left, area.y + insets.top, area.x + area.width - insets.right,
                  area.y + area.height - insets.bottom});
}

// Without a window manager nobody maximises or restores the window: once it is shown, the driver
// gives it the work area or its normal geometry.
gboolean FollowShowState(gpointer data) {
    TopLevel* t = Find(Handle(data));
    if (!t || !gtk_widget_get_visible(t->window)) return G_SOURCE_REMOVE;
    if (t->filling) {
        FillWorkArea(*t);
    } else {
        Place(*t, t->normal);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

TopLevel* Find(HWND hwnd) {
    auto it = Registry().find(hwnd);
    return it == Registry().end() ? nullptr : it->second.get();
}

TopLevel& Register(HWND hwnd, GtkWidget* window) {
    auto& slot = Registry()[hwnd];
    slot = std::make_unique<TopLevel>();
    slot->hwnd = hwnd;
    slot->window = window;
    return *slot;
}

GtkWidget* Unregister(HWND hwnd) {
    auto it = Registry().find(hwnd);
    if (it == Registry().end()) return nullptr;
    std::unique_ptr<TopLevel> t = std::move(it->second);
    Registry().erase(it);
    GtkWidget* widgets[] = {t->window,      t->iconButton, t->minimizeButton, t->maximizeButton,
                            t->closeButton, t->client,     t->canvas};
    for (GtkWidget* widget : widgets)
        if (widget) g_signal_handlers_disconnect_by_data(widget, Data(hwnd));
    CloseSystemMenu(*t);
    SetCapture(hwnd, false);
    return t->window;
}

// Makes the hidden GtkWindow that mirrors a new top-level window.
void CreateTopLevel(HWND hwnd, const driver::TopLevelInfo& info) {
    TopLevel& t = Register(hwnd, gtk_window_new(GTK_WINDOW_TOPLEVEL));
    t.style = info.style;
    t.exStyle = info.exStyle;
    GtkWindow* window = GTK_WINDOW(t.window);
    const gpointer data = Data(hwnd);

    BuildTitleBar(t);
    gtk_window_set_resizable(window, (info.style & WS_THICKFRAME) != 0);
    // Unowned windows are in the taskbar, as on Windows; owned ones only when they ask.
    gtk_window_set_skip_taskbar_hint(window, info.owner && !(info.exStyle & WS_EX_APPWINDOW));
    if (TopLevel* owner = Find(info.owner)) gtk_window_set_transient_for(window, GTK_WINDOW(owner->window));

    t.client = NewClientArea(OnClientAllocated, data);
    t.canvas = gtk_drawing_area_new();
    gtk_fixed_put(GTK_FIXED(t.client), t.canvas, 0, 0);
    gtk_container_add(GTK_CONTAINER(t.window), t.client);
    gtk_widget_show_all(t.client);

    g_signal_connect(t.window, "delete-event", G_CALLBACK(OnDeleteEvent), data);
    g_signal_connect(t.window, "configure-event", G_CALLBACK(OnConfigure), data);
    g_signal_connect(t.window, "window-state-event", G_CALLBACK(OnWindowState), data);
    g_signal_connect(t.window, "focus-in-event", G_CALLBACK(OnFocusChange), data);
    g_signal_connect(t.window, "focus-out-event", G_CALLBACK(OnFocusChange), data);
    g_signal_connect(t.canvas, "draw", G_CALLBACK(OnCanvasDraw), data);
    ConnectInput(t);

    const RECT& c = info.clientRect;
    const RECT& w = info.windowRect;
    t.frameInsets = RECT{c.left - w.left, c.top - w.top, w.right - c.right, w.bottom - c.bottom};
    t.normal = c;
    Place(t, c);
}

// Destroys the mirror of a window the core has destroyed; message boxes go from an idle callback
// so that GTK never destroys a dialog inside one of its own signals.
void DestroyTopLevel(HWND hwnd) {
    const bool messageBox = Find(hwnd) && Find(hwnd)->messageBox;
    GtkWidget* window = Unregister(hwnd);
    if (!window) return;
    if (!messageBox) {
        gtk_widget_destroy(window);
        return;
    }
    gtk_widget_hide(window);
    g_idle_add(
        [](gpointer widget) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(widget));
            return G_SOURCE_REMOVE;
        },
        window);
}

// Mirrors a show state: hidden, normal, minimised, maximised or restored. The core asks to
// minimise only where a window manager can do it.
void ShowTopLevel(HWND hwnd, int showCommand) {
    TopLevel* t = Find(hwnd);
    if (!t) return;
    GtkWindow* window = GTK_WINDOW(t->window);
    const bool managed = HasWindowManager();
    switch (showCommand) {
        case SW_HIDE:
            gtk_widget_hide(t->window);
            return;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            gtk_window_iconify(window);
            gtk_widget_show(t->window);
            break;
        case SW_SHOWMAXIMIZED:
            t->filling = !managed;
            gtk_window_maximize(window);
            gtk_widget_show(t->window);
            break;
        case SW_RESTORE:
            // From minimised the window system returns to the state before; the core says
            // whether that was maximised.
            gtk_window_deiconify(window);
            if (!IsZoomed(hwnd)) {
                t->filling = false;
                gtk_window_unmaximize(window);
            }
            gtk_widget_show(t->window);
            break;
        default:
            gtk_widget_show(t->window);
            break;
    }
    ReportNextAllocation(*t);
    const bool sized = showCommand == SW_SHOWMAXIMIZED || showCommand == SW_RESTORE;
    if (sized && !managed) g_idle_add_full(G_PRIORITY_HIGH_IDLE, FollowShowState, Data(hwnd), nullptr);
    UpdateMaximizeButton(*t);
}

// The core moved or sized the window: the GTK window follows.
void SetClientRect(HWND hwnd, const RECT& clientRect) {
    TopLevel* t = Find(hwnd);
    if (!t) return;
    // Our own request is not news to the core when the allocation comes back.
    t->lastWidth = clientRect.right - clientRect.left;
    t->lastHeight = clientRect.bottom - clientRect.top;
    if (ShowsNormal(*t)) t->normal = clientRect;
    Place(*t, clientRect);
}

// Shows the caption in the header bar and gives it to the window system (taskbar, AT-SPI name).
void SetCaption(HWND hwnd, const std::wstring& caption) {
    TopLevel* t = Find(hwnd);
    if (!t) return;
    const std::string title = Utf8(caption);
    gtk_window_set_title(GTK_WINDOW(t->window), title.c_str());
    if (t->header && GTK_IS_HEADER_BAR(t->header))
        gtk_header_bar_set_title(GTK_HEADER_BAR(t->header), title.c_str());
}

// Sets the big or small icon: the window system's icon list and the system menu button.
void SetIcon(HWND hwnd, int which, HICON icon) {
    TopLevel* t = Find(hwnd);
    if (!t) return;
    (which == ICON_BIG ? t->bigIcon : t->smallIcon) = icon;
    UpdateIcons(*t);
}

// A disabled window (the owner of an open modal box) takes no input; its buttons show it.
void SetEnabled(HWND hwnd, bool enabled) {
    TopLevel* t = Find(hwnd);
    if (!t) return;
    t->enabled = enabled;
    GtkWidget* widgets[] = {t->iconButton, t->minimizeButton, t->maximizeButton, t->closeButton, t->client};
    for (GtkWidget* widget : widgets)
        if (widget) gtk_widget_set_sensitive(widget, enabled);
}

// Asks GTK for a draw of the client area; the draw handler reports WM_PAINT.
void Invalidate(HWND hwnd) {
    if (TopLevel* t = Find(hwnd); t && t->canvas) gtk_widget_queue_draw(t->canvas);
}

// Places the engine's view in the client area.
bool PlaceChild(HWND hwnd, void* widget, const RECT& bounds) {
    TopLevel* t = Find(hwnd);
    if (!t || !t->client || !widget || !GTK_IS_WIDGET(widget)) return false;
    return PlaceInClientArea(t->client, GTK_WIDGET(widget), bounds);
}

GdkPixbuf* IconPixbuf(HICON icon, int size) {
    GdkPixbuf* image = icon ? driver::IconImage(icon, size) : nullptr;
    if (!image) return nullptr;
    if (gdk_pixbuf_get_width(image) == size && gdk_pixbuf_get_height(image) == size)
        return static_cast<GdkPixbuf*>(g_object_ref(image));
    return gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_BILINEAR);
}

// Draws the icon at the system icon size on the cairo context of the paint in progress.
void DrawIcon(void* nativeContext, int x, int y, HICON icon) {
    auto* cr = static_cast<cairo_t*>(nativeContext);
    GdkPixbuf* image = cr ? IconPixbuf(icon, kIconSize) : nullptr;
    if (!image) return;
    cairo_save(cr);
    gdk_cairo_set_source_pixbuf(cr, image, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    g_object_unref(image);
}

// The work area of the window's monitor: what is left of it beside panels and docks.
bool GetWorkArea(HWND hwnd, RECT* workArea) {
    const GdkRectangle area = WorkArea(Find(hwnd));
    if (area.width <= 0 || area.height <= 0 || !workArea) return false;
    *workArea = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    return true;
}

// Only a window manager iconifies windows: without one a minimised window would show nothing.
bool CanMinimize(HWND) {
    return HasWindowManager();
}

}  // namespace gtk_driver
