// The client area of a top-level window: a GtkFixed that asks for no space of its own and lays
// its children out in one pass. On each allocation it first tells the core the new size, so that
// the core's WM_SIZE handlers can move the children (the browser's view follows the dialog), and
// only then allocates them: each placed child once, at the bounds it was last given, and every
// other child (the canvas) over the whole area. A plain GtkFixed would give the view its request
// first and its real bounds after, and the page would lay itself out twice per resize.
#include <algorithm>

#include "gtk_private.h"

namespace gtk_driver {
namespace {

struct ClientArea {
    GtkFixed parent;
    ClientAllocated allocated;
    gpointer data;
    bool allocating;
};

struct ClientAreaClass {
    GtkFixedClass parent;
};

GType ClientAreaType();

ClientArea* AsClientArea(GtkWidget* widget) {
    return G_TYPE_CHECK_INSTANCE_CAST(widget, ClientAreaType(), ClientArea);
}

// Where a placed child goes, relative to the area; a child without one fills the area.
GQuark PlacementQuark() {
    static const GQuark quark = g_quark_from_static_string("tessaly-client-placement");
    return quark;
}

// The area's size comes from the window, never from what its children ask for: a request would
// become the window's minimum size.
void NoPreferredSize(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void AllocateChild(GtkWidget* child, gpointer data) {
    if (!gtk_widget_get_visible(child)) return;
    const auto* area = static_cast<const GtkAllocation*>(data);
    // GTK wants every child asked for its size before it is given one; the answer is cached.
    GtkRequisition request;
    gtk_widget_get_preferred_size(child, &request, nullptr);
    GtkAllocation place = *area;
    if (const auto* bounds =
            static_cast<const GdkRectangle*>(g_object_get_qdata(G_OBJECT(child), PlacementQuark())))
        place = {area->x + bounds->x, area->y + bounds->y, bounds->width, bounds->height};
    gtk_widget_size_allocate(child, &place);
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    ClientArea* self = AsClientArea(widget);
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    // The children are placed right after this, with whatever bounds the core gives them now.
    self->allocating = true;
    if (self->allocated) self->allocated(self->data, *allocation);
    self->allocating = false;
    GtkAllocation area = *allocation;
    if (gtk_widget_get_has_window(widget)) area.x = area.y = 0;
    gtk_container_forall(GTK_CONTAINER(widget), AllocateChild, &area);
}

void ClassInit(gpointer klass, gpointer) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = NoPreferredSize;
    widget->get_preferred_height = NoPreferredSize;
    widget->size_allocate = SizeAllocate;
}

GType ClientAreaType() {
    static const GType type =
        g_type_register_static_simple(GTK_TYPE_FIXED, "TessalyClientArea", sizeof(ClientAreaClass), ClassInit,
                                      sizeof(ClientArea), nullptr, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

GtkWidget* NewClientArea(ClientAllocated allocated, gpointer data) {
    GtkWidget* widget = GTK_WIDGET(g_object_new(ClientAreaType(), nullptr));
    ClientArea* self = AsClientArea(widget);
    self->allocated = allocated;
    self->data = data;
    return widget;
}

bool PlaceInClientArea(GtkWidget* area, GtkWidget* child, const RECT& bounds) {
    GtkWidget* parent = gtk_widget_get_parent(child);
    if (parent != nullptr && parent != area) return false;
    // GTK takes no negative sizes: an inverted rectangle shows as an empty child.
    auto* place = g_new(GdkRectangle, 1);
    *place = {bounds.left, bounds.top, std::max<int>(0, bounds.right - bounds.left),
              std::max<int>(0, bounds.bottom - bounds.top)};
    g_object_set_qdata_full(G_OBJECT(child), PlacementQuark(), place, g_free);
    if (parent == nullptr) {
        gtk_fixed_put(GTK_FIXED(area), child, 0, 0);
    } else if (!AsClientArea(area)->allocating) {
        gtk_widget_queue_allocate(area);
    }
    return true;
}

}  // namespace gtk_driver
