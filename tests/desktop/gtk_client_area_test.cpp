// The GTK driver's client area: the core hears of a new size before the children are placed, a
// placed child is allocated once at its bounds (never at its own request first), and the area
// asks for no space of its own. Needs a display; CTest runs it under Xvfb.
#include <gtest/gtest.h>

#include <vector>

#include "gtk_private.h"

namespace gtk_driver {
namespace {

struct Fixture {
    GtkWidget* area = nullptr;
    GtkWidget* view = nullptr;
    RECT boundsOnSize{};  // where the "core" moves the view when told the area's size
    std::vector<GtkAllocation> told;
    std::vector<GtkAllocation> viewAllocations;
};

void OnAllocated(gpointer data, const GtkAllocation& allocation) {
    auto* f = static_cast<Fixture*>(data);
    f->told.push_back(allocation);
    EXPECT_TRUE(PlaceInClientArea(f->area, f->view, f->boundsOnSize));
}

void OnViewAllocated(GtkWidget*, GtkAllocation* allocation, gpointer data) {
    static_cast<Fixture*>(data)->viewAllocations.push_back(*allocation);
}

void Allocate(GtkWidget* widget, int width, int height) {
    GtkRequisition request;
    gtk_widget_get_preferred_size(widget, &request, nullptr);
    GtkAllocation allocation{0, 0, width, height};
    gtk_widget_size_allocate(widget, &allocation);
}

bool Same(const GtkAllocation& a, const GtkAllocation& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class ClientArea : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void SetUp() override {
        window_ = gtk_offscreen_window_new();
        f_.area = NewClientArea(OnAllocated, &f_);
        f_.view = gtk_drawing_area_new();
        gtk_widget_set_size_request(f_.view, 500, 400);  // a request that must never be its size
        canvas_ = gtk_drawing_area_new();
        gtk_fixed_put(GTK_FIXED(f_.area), canvas_, 0, 0);
        ASSERT_TRUE(PlaceInClientArea(f_.area, f_.view, {0, 0, 10, 10}));
        g_signal_connect(f_.view, "size-allocate", G_CALLBACK(OnViewAllocated), &f_);
        gtk_container_add(GTK_CONTAINER(window_), f_.area);
        gtk_widget_show_all(window_);
    }
    void TearDown() override { gtk_widget_destroy(window_); }

    GtkWidget* window_ = nullptr;
    GtkWidget* canvas_ = nullptr;
    Fixture f_;
};

TEST_F(ClientArea, TellsTheSizeFirstThenPlacesTheViewOnceWhereTheCoreSaid) {
    struct Case {
        int width, height;  // the area's new size
        RECT bounds;
        GtkAllocation expected;
    };
    const Case cases[] = {
        {300, 200, {10, 20, 110, 70}, {10, 20, 100, 50}},
        {320, 240, {0, 0, 320, 240}, {0, 0, 320, 240}},
        // Inverted: never a negative size, but GTK's least allocation, one pixel.
        {340, 260, {50, 40, 20, 10}, {50, 40, 1, 1}},
    };
    for (const Case& c : cases) {
        f_.told.clear();
        f_.viewAllocations.clear();
        f_.boundsOnSize = c.bounds;
        Allocate(f_.area, c.width, c.height);
        ASSERT_EQ(f_.told.size(), 1u);
        EXPECT_TRUE(Same(f_.told[0], {0, 0, c.width, c.height}));
        ASSERT_EQ(f_.viewAllocations.size(), 1u) << "the view is laid out once per allocation";
        EXPECT_TRUE(Same(f_.viewAllocations[0], c.expected))
            << f_.viewAllocations[0].x << "," << f_.viewAllocations[0].y << " " << f_.viewAllocations[0].width
            << "x" << f_.viewAllocations[0].height;
        GtkAllocation canvas;
        gtk_widget_get_allocation(canvas_, &canvas);
        EXPECT_TRUE(Same(canvas, {0, 0, c.width, c.height})) << "a child without bounds fills the area";
    }
}

TEST_F(ClientArea, AsksForNoSpaceWhateverItsChildrenRequest) {
    int minimum = -1, natural = -1;
    gtk_widget_get_preferred_width(f_.area, &minimum, &natural);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(natural, 0);
    gtk_widget_get_preferred_height(f_.area, &minimum, &natural);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(natural, 0);
}

TEST_F(ClientArea, RefusesAChildOfAnotherContainer) {
    GtkWidget* other = gtk_fixed_new();
    GtkWidget* child = gtk_drawing_area_new();
    gtk_fixed_put(GTK_FIXED(other), child, 0, 0);
    g_object_ref_sink(other);
    EXPECT_FALSE(PlaceInClientArea(f_.area, child, {0, 0, 10, 10}));
    EXPECT_EQ(gtk_widget_get_parent(child), other);
    gtk_widget_destroy(other);
    g_object_unref(other);
}

}  // namespace
}  // namespace gtk_driver
