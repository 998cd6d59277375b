// The system menu on GTK: a GtkMenu built from the HMENU through the public menu API, shown under
// the title bar's icon button. A choice goes back to the core as WM_SYSCOMMAND.
#include <vector>

#include "gtk_private.h"
#include "gtk_text.h"

namespace gtk_driver {
namespace {

constexpr const char* kCommandKey = "tessaly-command";
constexpr const char* kOpenedKey = "tessaly-opened";

std::wstring ItemText(HMENU menu, int position) {
    std::vector<WCHAR> buffer(256);
    for (;;) {
        const int n = GetMenuStringW(menu, static_cast<UINT>(position), buffer.data(),
                                     static_cast<int>(buffer.size()), MF_BYPOSITION);
        if (n <= 0) return {};
        if (static_cast<size_t>(n) + 1 < buffer.size())
            return std::wstring(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);  // the text may have been cut: read it again, whole
    }
}

void OnItemActivate(GtkMenuItem* item, gpointer data) {
    const auto command = static_cast<UINT>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey)));
    if (Find(static_cast<HWND>(data))) driver::ReportSysCommand(static_cast<HWND>(data), command);
}

GtkWidget* ItemWidget(const MenuLabel& label) {
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* text = gtk_label_new_with_mnemonic(label.mnemonic.c_str());
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), item);
    gtk_box_pack_start(GTK_BOX(box), text, TRUE, TRUE, 0);
    if (!label.accel.empty()) {
        GtkWidget* accel = gtk_label_new(label.accel.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(accel), "accelerator");
        gtk_box_pack_end(GTK_BOX(box), accel, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(item), box);
    atk_object_set_name(gtk_widget_get_accessible(item), label.plain.c_str());
    return item;
}

GtkWidget* BuildMenu(HWND hwnd, HMENU menu, int depth) {
    GtkWidget* gtkMenu = gtk_menu_new();
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state == static_cast<UINT>(-1)) continue;
        GtkWidget* item = nullptr;
        if (state & MF_SEPARATOR) {
            item = gtk_separator_menu_item_new();
        } else {
            item = ItemWidget(ParseMenuLabel(ItemText(menu, i)));
            HMENU sub = (state & MF_POPUP) ? GetSubMenu(menu, i) : nullptr;
            if (sub && depth < 8) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(hwnd, sub, depth + 1));
            } else {
                const UINT id = GetMenuItemID(menu, i);
                g_object_set_data(G_OBJECT(item), kCommandKey, GUINT_TO_POINTER(id));
                g_signal_connect(item, "activate", G_CALLBACK(OnItemActivate), static_cast<gpointer>(hwnd));
            }
            if (state & (MF_GRAYED | MF_DISABLED)) gtk_widget_set_sensitive(item, FALSE);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), item);
    }
    gtk_widget_show_all(gtkMenu);
    return gtkMenu;
}

// The menu is destroyed after it closes, from an idle callback: GTK activates the chosen item
// only after the menu has been deactivated.
void OnMenuDeactivate(GtkMenuShell* menu, gpointer data) {
    if (TopLevel* t = Find(static_cast<HWND>(data)); t && t->menu == GTK_WIDGET(menu)) t->menu = nullptr;
    g_idle_add(
        [](gpointer widget) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(widget));
            g_object_unref(widget);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(menu));
}

// The engine hands a key the page did not use back to GTK once the page has answered, which a
// busy page does late: a key typed before the menu opened may come back to the menu, and Escape
// would close it. Keys older than the event that opened the menu are not the menu's.
gboolean OnMenuKey(GtkWidget* menu, GdkEventKey* event, gpointer) {
    const auto opened = static_cast<guint32>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(menu), kOpenedKey)));
    return opened != GDK_CURRENT_TIME && static_cast<gint32>(event->time - opened) < 0;
}

}  // namespace

void RememberMenuTrigger(TopLevel& t) {
    t.menuTrigger.reset(gtk_get_current_event());
}

void CloseSystemMenu(TopLevel& t) {
    if (!t.menu) return;
    GtkWidget* menu = t.menu;
    t.menu = nullptr;
    g_signal_handlers_disconnect_by_data(menu, static_cast<gpointer>(t.hwnd));
    gtk_menu_popdown(GTK_MENU(menu));
    gtk_widget_destroy(menu);
}

// Opens the system menu under the title bar's icon button, where Windows shows it too.
void ShowSystemMenu(HWND hwnd, HMENU menu) {
    TopLevel* t = Find(hwnd);
    if (!t || !IsMenu(menu) || !gtk_widget_get_visible(t->window)) return;
    CloseSystemMenu(*t);
    t->menu = BuildMenu(hwnd, menu, 0);
    gtk_menu_attach_to_widget(GTK_MENU(t->menu), t->window, nullptr);
    g_signal_connect(t->menu, "deactivate", G_CALLBACK(OnMenuDeactivate), static_cast<gpointer>(hwnd));
    EventPtr trigger(gtk_get_current_event());
    if (!trigger) trigger = std::move(t->menuTrigger);
    t->menuTrigger.reset();
    const guint32 opened = trigger ? gdk_event_get_time(trigger.get()) : gtk_get_current_event_time();
    g_object_set_data(G_OBJECT(t->menu), kOpenedKey, GUINT_TO_POINTER(opened));
    g_signal_connect(t->menu, "key-press-event", G_CALLBACK(OnMenuKey), nullptr);
    g_signal_connect(t->menu, "key-release-event", G_CALLBACK(OnMenuKey), nullptr);
    if (t->iconButton && gtk_widget_get_mapped(t->iconButton)) {
        gtk_menu_popup_at_widget(GTK_MENU(t->menu), t->iconButton, GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, trigger.get());
    } else {
        gtk_menu_popup_at_widget(GTK_MENU(t->menu), t->window, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                                 trigger.get());
    }
    // Selected at once, so that arrows and Enter work as soon as the menu is open.
    gtk_menu_shell_select_first(GTK_MENU_SHELL(t->menu), TRUE);
}

}  // namespace gtk_driver
