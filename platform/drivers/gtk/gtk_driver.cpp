// The GTK 3 driver: top-level windows as GtkWindows with header bars, message boxes as GTK
// message dialogs, the system menu as a GtkMenu. This file connects to the display and fills
// the driver table.
#include <glib.h>

#include "gtk_private.h"

namespace gtk_driver {
namespace {

bool IsSet(const char* value) {
    return value && *value;
}

// Connects to the display GTK finds (Wayland or X11), after naming the program with its
// application id so that the window system matches its windows with the desktop entry and icon.
bool Open(std::string* whyNot) {
    g_set_prgname(TESSALY_APP_ID);
    if (gtk_init_check(nullptr, nullptr)) {
        gtk_window_set_default_icon_name(TESSALY_APP_ID);
        // Making the font map now starts reading the font configuration on Pango's own thread
        // while GTK loads its theme, rather than when the first window measures its text.
        pango_cairo_font_map_get_default();
        return true;
    }
    if (whyNot) {
        const char* x11 = g_getenv("DISPLAY");
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        if (!IsSet(x11) && !IsSet(wayland)) {
            *whyNot = "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
        } else {
            *whyNot = std::string("cannot open the display ") + (IsSet(wayland) ? wayland : x11);
        }
    }
    return false;
}

const driver::Driver kGtkDriver{
    "gtk",      Open,         CreateTopLevel, DestroyTopLevel, ShowTopLevel,   SetClientRect, SetCaption,
    SetIcon,    SetEnabled,   Invalidate,     ShowMessageBox,  ShowSystemMenu, BeginMoveSize, SetCapture,
    PlaceChild, GetCursorPos, CanMoveSize,    DrawIcon,        GetWorkArea,    CanMinimize,
};

}  // namespace
}  // namespace gtk_driver

// The program's driver: GTK 3.
const driver::Driver& driver::LinkedDriver() {
    return gtk_driver::kGtkDriver;
}
