// The view component's adjustments (scale, size ratio, zoom, visibility, bounds and zoom text) and
// its window-message hook with mouse capture and leave tracking, on the test runtime.
#include "RecordingComposition.h"
#include "ViewFixture.h"

#include <climits>

// The mouse handling's hit test, counted: for a message that no step of it names, the one effect
// of handing the message on. The test program is linked with the platform's PtInRect wrapped.
static int g_hitTests = 0;
extern "C" BOOL __real__Z8PtInRectPK7tagRECT8tagPOINT(const RECT* rect, POINT point);
extern "C" BOOL __wrap__Z8PtInRectPK7tagRECT8tagPOINT(const RECT* rect, POINT point) {
    ++g_hitTests;
    return __real__Z8PtInRectPK7tagRECT8tagPOINT(rect, point);
}

namespace {

using Calls = std::vector<std::string>;

class ViewComponentTest : public ViewFixture {
protected:
    // Everything the component writes to the debugger output while the action runs.
    static std::string Output(const std::function<void()>& action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }
};

// The scale rescales the bounds the controller holds by new scale / old scale, a single-precision
// quotient, adds the origin before truncating, and sets the scale as the zoom factor.
TEST_F(ViewComponentTest, SetViewScaleRescalesTheControllersBounds) {
    struct Step {
        float scale;
        const char* expected;
    };
    struct Case {
        const char* what;
        RECT controllerBounds;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"up and back", {10, 20, 110, 70}, {{2.0f, "10,20,210,120,2"}, {1.0f, "10,20,110,70,1"}}},
        {"origin added before truncation", {-10, -10, 1, 1}, {{0.5f, "-10,-10,-4,-4,0.5"}}},
        {"single-precision quotient", {0, 0, 4, 4}, {{1.2f, "0,0,4,4,1.2"}, {1.5f, "0,0,5,5,1.5"}}},
        {"the same scale", {3, 4, 103, 54}, {{1.0f, "3,4,103,54,1"}}},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        for (const auto& c : cases) {
            CHtmlViewComponent view(&d, nullptr, false);
            SetControllerBounds(d, c.controllerBounds);  // not the component's own (empty) bounds
            for (const auto& s : c.steps) {
                view.SetViewScale(s.scale);
                EXPECT_EQ(TakeCalls(),
                          (Calls{"get_Bounds()", std::string("SetBoundsAndZoomFactor(") + s.expected + ")"}))
                    << c.what << ", scale " << s.scale;
                EXPECT_EQ(test_runtime::ZoomFactor(), static_cast<double>(s.scale)) << c.what;
            }
        }

        // Later layouts use the new scale and leave the zoom factor alone.
        CHtmlViewComponent view(&d, nullptr, false);
        SetControllerBounds(d, {0, 0, 10, 10});
        view.SetViewScale(2.0f);
        TakeCalls();
        view.SetViewBounds({5, 5, 105, 55});
        EXPECT_EQ(TakeCalls(), Calls{"put_Bounds(5,5,205,105)"});
    });
}

TEST_F(ViewComponentTest, RatioAndZoomEachTouchOnlyTheirOwnSetting) {
    WithBrowser([](CTessalyAppDlg& d) {
        CHtmlViewComponent view(&d, nullptr, false);
        view.SetViewBounds({0, 0, 800, 600});
        TakeCalls();
        view.SetViewRatio(0.5f);
        EXPECT_EQ(TakeCalls(), Calls{"put_Bounds(0,0,400,300)"});
        view.SetViewRatio(1.0f);
        TakeCalls();

        EXPECT_EQ(view.SetViewZoom(1.5f), S_OK);
        EXPECT_EQ(TakeCalls(), Calls{"put_ZoomFactor(1.5)"});
        // The zoom is not the scale: the next rescale still divides by 1.
        SetControllerBounds(d, {0, 0, 100, 100});
        view.SetViewScale(2.0f);
        EXPECT_EQ(TakeCalls(), (Calls{"get_Bounds()", "SetBoundsAndZoomFactor(0,0,200,200,2)"}));

        test_runtime::SetResult("put_ZoomFactor", E_INVALIDARG);
        EXPECT_EQ(view.SetViewZoom(0.0f), E_INVALIDARG) << "the runtime's answer is passed back";
    });
}

// Bounds beyond the 32-bit range are held at its ends, never overflowed.
TEST_F(ViewComponentTest, ExtremeBoundsAndScalesStayInRange) {
    WithBrowser([](CTessalyAppDlg& d) {
        CHtmlViewComponent view(&d, nullptr, false);
        view.SetViewBounds({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
        view.SetViewRatio(3.0e38f);
        SetControllerBounds(d, {0, 0, INT_MAX, INT_MAX});
        view.SetViewScale(1.0e30f);
        EXPECT_EQ(test_runtime::Bounds().right, INT_MAX);
        test_runtime::SetResult("get_Bounds", E_FAIL);
        view.SetViewScale(1.0e-30f);
        EXPECT_EQ(test_runtime::Bounds().left, INT_MIN);
    });
}

// When the controller cannot say where the view is, the rescale starts from the bounds the
// component last gave it: the available bounds times ratio times the previous scale.
TEST_F(ViewComponentTest, SetViewScaleWithoutTheControllersBoundsStartsFromTheLastApplied) {
    WithBrowser([](CTessalyAppDlg& d) {
        CHtmlViewComponent view(&d, nullptr, false);
        view.SetViewBounds({0, 0, 100, 50});
        view.SetViewRatio(0.5f);
        SetControllerBounds(d, {1, 1, 2, 2});
        test_runtime::SetResult("get_Bounds", E_FAIL);
        view.SetViewScale(2.0f);
        EXPECT_EQ(TakeCalls(), (Calls{"get_Bounds()", "SetBoundsAndZoomFactor(0,0,100,50,2)"}));
    });
}

// Toggling inverts what the controller reports; a restore then shows the view only while the
// last toggle left it on.
TEST_F(ViewComponentTest, ToggleViewVisibleInvertsTheReportedVisibility) {
    struct Case {
        const char* what;
        BOOL reported;  // what the controller reports before the first toggle
        bool queryFails;
        std::vector<std::string> puts;  // put_IsVisible of each of two toggles
        bool restoreShows;              // after the toggles
    };
    const Case cases[] = {
        {"visible, then hidden", TRUE, false, {"put_IsVisible(0)", "put_IsVisible(1)"}, true},
        {"hidden by a minimise while on", FALSE, false, {"put_IsVisible(1)", "put_IsVisible(0)"}, false},
        {"no answer: the component's own state inverted",
         FALSE,
         true,
         {"put_IsVisible(0)", "put_IsVisible(1)"},
         true},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        for (const auto& c : cases) {
            test_runtime::ClearResults();
            CHtmlViewComponent view(&d, nullptr, false);
            d.GetBrowserController()->put_IsVisible(c.reported);
            if (c.queryFails) test_runtime::SetResult("get_IsVisible", E_FAIL);
            TakeCalls();
            for (const auto& put : c.puts) {
                view.ToggleViewVisible();
                EXPECT_EQ(TakeCalls(), (Calls{"get_IsVisible()", put})) << c.what;
            }
            view.FilterWindowMessage(d.GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_EQ(TakeCalls(), (c.restoreShows ? Calls{"put_IsVisible(1)"} : Calls{})) << c.what;
        }
    });
}

TEST_F(ViewComponentTest, FormatBoundsAndZoomWriteTheirTextOnlyOnSuccess) {
    WithBrowser([](CTessalyAppDlg& d) {
        auto* view = d.FindComponent<CHtmlViewComponent>();
        ASSERT_NE(view, nullptr);
        struct BoundsCase {
            RECT bounds;
            const char* text;
        };
        const BoundsCase bounds[] = {
            {{10, 20, 110, 70}, "Left:\t10\nTop:\t20\nRight:\t110\nBottom:\t70\n"},
            {{-5, -1234567, 0, 2147483647}, "Left:\t-5\nTop:\t-1234567\nRight:\t0\nBottom:\t2147483647\n"},
        };
        for (const auto& c : bounds) {
            SetControllerBounds(d, c.bounds);
            EXPECT_EQ(Output([&] { view->FormatBounds(); }), c.text);
        }
        struct ZoomCase {
            double zoom;
            const char* text;
        };
        const ZoomCase zooms[] = {
            {1.25, "Zoom Factor:\t1.25\n"},
            {1.0, "Zoom Factor:\t1\n"},
            {1.0 / 3.0, "Zoom Factor:\t0.333333\n"},
            {1234567.0, "Zoom Factor:\t1.23457e+06\n"},
        };
        for (const auto& c : zooms) {
            d.GetBrowserController()->put_ZoomFactor(c.zoom);
            EXPECT_EQ(Output([&] { view->FormatZoom(); }), c.text);
        }

        test_runtime::SetResult("get_Bounds", E_FAIL);
        test_runtime::SetResult("get_ZoomFactor", E_FAIL);
        EXPECT_EQ(Output([&] {
                      view->FormatBounds();
                      view->FormatZoom();
                  }),
                  "");
    });
}

// Only the two move messages are reported as handled, with or without a composition device; the
// mouse messages are handed on and still reported unhandled.
TEST_F(ViewComponentTest, HookReportsOnlyMovesAsHandled) {
    struct Case {
        UINT message;
        WPARAM wParam;
        bool handled;
        bool handedOn;  // to the mouse handling, which hit-tests every message it is given
    };
    const Case cases[] = {
        {WM_MOVE, 0, true, false},
        {WM_MOVING, 0, true, false},
        {WM_SYSCOMMAND, SC_CLOSE, false, false},
        {WM_SIZE, 0, false, false},
        {WM_NULL, 0, false, false},
        {0x01FF, 0, false, false},
        {WM_MOUSEMOVE, 0, false, true},
        {WM_LBUTTONDOWN, 0, false, true},
        {WM_LBUTTONUP, 0, false, true},
        {WM_LBUTTONDBLCLK, 0, false, true},
        {WM_MOUSEHWHEEL, 0, false, true},
        {0x020F, 0, false, false},
        {WM_MOUSELEAVE, 0, false, true},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        auto log = std::make_shared<recording::Log>(d.GetSafeHwnd());
        for (bool withDevice : {false, true}) {
            auto device = withDevice ? recording::MakeDevice(log) : nullptr;
            CHtmlViewComponent view(&d, device.Get(), false);
            view.SetViewBounds({0, 0, 100, 100});
            TakeCalls();
            for (const auto& c : cases) {
                g_hitTests = 0;
                EXPECT_EQ(view.FilterWindowMessage(d.GetSafeHwnd(), c.message, c.wParam, At(5, 5)), c.handled)
                    << std::hex << c.message << (withDevice ? " with a device" : "");
                EXPECT_EQ(g_hitTests, withDevice && c.handedOn ? 1 : 0)
                    << "hit tests for " << std::hex << c.message << (withDevice ? " with a device" : "");
                EXPECT_EQ(TakeCalls(), (c.handled ? Calls{"NotifyParentWindowPositionChanged()"} : Calls{}))
                    << std::hex << c.message;
            }
            ReleaseCapture();
        }
        EXPECT_TRUE(log->calls.size() == 1 && log->calls[0] == "~device")
            << "the hook makes no composition call";
    });
}

TEST_F(ViewComponentTest, MinimiseHidesAndRestoreShowsWhileTheViewIsOn) {
    struct Case {
        const char* what;
        WPARAM command;
        bool switchedOff;  // by a toggle first
        Calls expected;
    };
    const Case cases[] = {
        {"minimise", SC_MINIMIZE, false, {"put_IsVisible(0)"}},
        {"minimise, low bits set", SC_MINIMIZE | 0x3, false, {"put_IsVisible(0)"}},
        {"restore", SC_RESTORE, false, {"put_IsVisible(1)"}},
        {"restore, low bits set", SC_RESTORE | 0xF, false, {"put_IsVisible(1)"}},
        {"restore of a view switched off", SC_RESTORE, true, {}},
        {"minimise of a view switched off", SC_MINIMIZE, true, {"put_IsVisible(0)"}},
        {"maximise", SC_MAXIMIZE, false, {}},
        {"close", SC_CLOSE, false, {}},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        for (const auto& c : cases) {
            CHtmlViewComponent view(&d, nullptr, false);
            d.GetBrowserController()->put_IsVisible(TRUE);
            if (c.switchedOff) view.ToggleViewVisible();
            TakeCalls();
            EXPECT_FALSE(view.FilterWindowMessage(d.GetSafeHwnd(), WM_SYSCOMMAND, c.command, 0)) << c.what;
            EXPECT_EQ(TakeCalls(), c.expected) << c.what;
        }
    });
}

// Leave tracking seen through the platform: while the pointer is not over the dialog, each request
// for a leave report posts WM_MOUSELEAVE at once, so the posted leaves count the requests.
int TakePostedLeaves(HWND hwnd) {
    int posted = 0;
    MSG msg;
    while (PeekMessageW(&msg, hwnd, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) ++posted;
    return posted;
}

TEST_F(ViewComponentTest, LeaveTrackingIsRequestedOnceAndEndsOutside) {
    struct Step {
        const char* what;
        UINT message;
        int x, y;
        bool handled;
        int requests;
    };
    const Step steps[] = {
        {"first move inside requests", WM_MOUSEMOVE, 10, 10, true, 1},
        {"second move inside does not", WM_MOUSEMOVE, 20, 20, true, 0},
        {"a move outside ends tracking", WM_MOUSEMOVE, 200, 10, false, 0},
        {"a further move outside does nothing", WM_MOUSEMOVE, 300, 10, false, 0},
        {"inside again requests again", WM_MOUSEMOVE, 99, 99, true, 1},
        {"a leave, wherever it says, ends tracking", WM_MOUSELEAVE, 500, 500, true, 0},
        {"so the next move requests again", WM_MOUSEMOVE, 0, 0, true, 1},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        const HWND hwnd = d.GetSafeHwnd();
        auto device = recording::MakeDevice(std::make_shared<recording::Log>(hwnd));
        CHtmlViewComponent view(&d, device.Get(), false);
        view.SetViewBounds({0, 0, 100, 100});
        TakePostedLeaves(hwnd);
        for (const auto& s : steps) {
            EXPECT_EQ(view.ForwardMouseMessage(s.message, 0, At(s.x, s.y)), s.handled) << s.what;
            EXPECT_EQ(TakePostedLeaves(hwnd), s.requests) << s.what;
        }

        // With the pointer over the dialog the request waits for the pointer to leave; a move
        // outside the view withdraws it.
        CHtmlViewComponent fresh(&d, device.Get(), false);
        fresh.SetViewBounds({0, 0, 100, 100});
        driver::ReportMouse(hwnd, WM_MOUSEMOVE, 0, 10, 10);
        fresh.ForwardMouseMessage(WM_MOUSEMOVE, 0, At(10, 10));
        EXPECT_EQ(TakePostedLeaves(hwnd), 0);
        driver::ReportMouseLeft(hwnd);
        EXPECT_EQ(TakePostedLeaves(hwnd), 1) << "the request was made";
        fresh.ForwardMouseMessage(WM_MOUSELEAVE, 0, 0);

        driver::ReportMouse(hwnd, WM_MOUSEMOVE, 0, 10, 10);
        fresh.ForwardMouseMessage(WM_MOUSEMOVE, 0, At(10, 10));
        EXPECT_FALSE(fresh.ForwardMouseMessage(WM_MOUSEMOVE, 0, At(150, 10)));
        driver::ReportMouseLeft(hwnd);
        EXPECT_EQ(TakePostedLeaves(hwnd), 0) << "the request was cancelled";
    });
}

// The hook hands the mouse messages and the leave on, as their effects show: a move inside
// requests leave tracking, a leave ends it (so the next move requests again), a press inside
// captures and a release gives the capture back. The hook still reports none of them handled.
TEST_F(ViewComponentTest, HookHandsMouseMessagesAndTheLeaveOn) {
    WithBrowser([](CTessalyAppDlg& d) {
        const HWND hwnd = d.GetSafeHwnd();
        struct Step {
            const char* what;
            UINT message;
            int requests;  // leave-tracking requests made
            HWND capture;  // afterwards
        };
        const Step steps[] = {
            {"first move requests tracking", WM_MOUSEMOVE, 1, nullptr},
            {"second move does not", WM_MOUSEMOVE, 0, nullptr},
            {"a leave ends tracking", WM_MOUSELEAVE, 0, nullptr},
            {"so the next move requests again", WM_MOUSEMOVE, 1, nullptr},
            {"a press captures", WM_LBUTTONDOWN, 0, hwnd},
            {"a wheel message changes nothing", WM_MOUSEHWHEEL, 0, hwnd},
            {"a release gives it back", WM_LBUTTONUP, 0, nullptr},
            {"the X button presses", WM_XBUTTONDOWN, 0, hwnd},
            {"and releases", WM_XBUTTONUP, 0, nullptr},
        };
        auto device = recording::MakeDevice(std::make_shared<recording::Log>(hwnd));
        CHtmlViewComponent view(&d, device.Get(), false);
        view.SetViewBounds({0, 0, 100, 100});
        TakePostedLeaves(hwnd);
        for (const auto& s : steps) {
            EXPECT_FALSE(view.FilterWindowMessage(hwnd, s.message, 0, At(10, 10))) << s.what;
            EXPECT_EQ(TakePostedLeaves(hwnd), s.requests) << s.what;
            EXPECT_EQ(GetCapture(), s.capture) << s.what;
        }
    });
}

HWND MakeOtherWindow() {
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"ViewComponentTestOther";
        return RegisterClassExW(&wc);
    }();
    EXPECT_NE(registered, 0);
    return CreateWindowExW(0, L"ViewComponentTestOther", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
}

// A press inside captures the mouse for the dialog's window; a release gives it back when the
// dialog holds it. While the component captures, every message is its own.
TEST_F(ViewComponentTest, CaptureFollowsPressesInsideAndReleases) {
    WithBrowser([](CTessalyAppDlg& d) {
        const HWND hwnd = d.GetSafeHwnd();
        const HWND other = MakeOtherWindow();
        ASSERT_NE(other, nullptr);
        struct Step {
            const char* what;
            std::function<void()> before;
            UINT message;
            int x, y;
            bool handled;
            HWND capture;  // afterwards
        };
        const Step steps[] = {
            {"press inside", {}, WM_LBUTTONDOWN, 10, 10, true, hwnd},
            {"move outside while capturing", {}, WM_MOUSEMOVE, 200, 200, true, hwnd},
            {"press outside while capturing", {}, WM_RBUTTONDOWN, 200, 200, true, hwnd},
            {"release outside", {}, WM_LBUTTONUP, 200, 200, true, nullptr},
            {"no longer capturing", {}, WM_MOUSEMOVE, 200, 200, false, nullptr},
            {"press inside while the dialog holds the capture", [=] { SetCapture(hwnd); }, WM_MBUTTONDOWN, 10,
             10, true, hwnd},
            {"that press set nothing", [] { ReleaseCapture(); }, WM_LBUTTONDBLCLK, 200, 200, false, nullptr},
            {"press inside", {}, WM_XBUTTONDOWN, 10, 10, true, hwnd},
            {"release while another window holds it", [=] { SetCapture(other); }, WM_XBUTTONUP, 10, 10, true,
             other},
            {"still capturing", {}, WM_LBUTTONDBLCLK, 200, 200, true, other},
            {"a leave leaves the capture alone", {}, WM_MOUSELEAVE, 200, 200, true, other},
            {"release once the dialog holds it again", [=] { SetCapture(hwnd); }, WM_RBUTTONUP, 200, 200,
             true, nullptr},
            {"double click inside", {}, WM_LBUTTONDBLCLK, 10, 10, true, nullptr},
            {"press outside", {}, WM_LBUTTONDOWN, 200, 200, false, nullptr},
            {"release without a capture", {}, WM_MBUTTONUP, 10, 10, true, nullptr},
            {"release of a capture the component did not set", [=] { SetCapture(hwnd); }, WM_LBUTTONUP, 10,
             10, true, nullptr},
            {"press inside", {}, WM_LBUTTONDOWN, 10, 10, true, hwnd},
            {"another window takes the capture", [=] { SetCapture(other); }, WM_MOUSEMOVE, 200, 200, true,
             other},
            {"so a press outside, still the component's, sets nothing",
             {},
             WM_RBUTTONDOWN,
             200,
             200,
             true,
             other},
            {"a press inside takes it back", {}, WM_RBUTTONDOWN, 10, 10, true, hwnd},
            {"release", {}, WM_RBUTTONUP, 10, 10, true, nullptr},
        };
        auto device = recording::MakeDevice(std::make_shared<recording::Log>(hwnd));
        CHtmlViewComponent view(&d, device.Get(), false);
        view.SetViewBounds({0, 0, 100, 100});
        for (const auto& s : steps) {
            if (s.before) s.before();
            EXPECT_EQ(view.ForwardMouseMessage(s.message, 0, At(s.x, s.y)), s.handled) << s.what;
            EXPECT_EQ(GetCapture(), s.capture) << s.what;
        }

        // Before the first layout no point is inside: only a leave is the component's.
        CHtmlViewComponent unplaced(&d, device.Get(), false);
        EXPECT_FALSE(unplaced.ForwardMouseMessage(WM_LBUTTONDOWN, 0, At(0, 0)));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(unplaced.ForwardMouseMessage(WM_MOUSELEAVE, 0, 0));
        DestroyWindow(other);
    });
}

// Left and top edges are inside, right and bottom outside; positions are signed 16-bit words;
// wheel positions are on the screen, all others in the client area.
TEST_F(ViewComponentTest, HitTestEdgesAndCoordinates) {
    struct Case {
        const char* what;
        RECT bounds;
        UINT message;
        LPARAM lParam;
        bool inside;
    };
    // The dialog's client area is moved to the screen position (100, 200) first.
    const Case cases[] = {
        {"top-left corner", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(10, 20), true},
        {"last pixel", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(109, 69), true},
        {"right edge", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(110, 20), false},
        {"bottom edge", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(10, 70), false},
        {"left of the view", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(9, 20), false},
        {"above the view", {10, 20, 110, 70}, WM_LBUTTONDBLCLK, At(10, 19), false},
        {"low word 0xFFFF is x = -1", {-5, -5, 5, 5}, WM_LBUTTONDBLCLK, MAKELPARAM(0xFFFF, 0), true},
        {"both words 0xFFFF", {-5, -5, 5, 5}, WM_LBUTTONDBLCLK, MAKELPARAM(0xFFFF, 0xFFFF), true},
        {"0x8000 is the far left", {-5, -5, 5, 5}, WM_LBUTTONDBLCLK, MAKELPARAM(0x8000, 0), false},
        {"wheel on the view", {0, 0, 50, 50}, WM_MOUSEWHEEL, At(110, 210), true},
        {"wheel left of the client area", {0, 0, 50, 50}, WM_MOUSEWHEEL, At(10, 10), false},
        {"horizontal wheel, last pixel", {0, 0, 50, 50}, WM_MOUSEHWHEEL, At(149, 249), true},
        {"horizontal wheel past the view", {0, 0, 50, 50}, WM_MOUSEHWHEEL, At(150, 210), false},
        {"clicks stay in client coordinates", {0, 0, 50, 50}, WM_LBUTTONDBLCLK, At(10, 10), true},
        {"so a screen position misses", {0, 0, 50, 50}, WM_LBUTTONDBLCLK, At(110, 210), false},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        driver::ReportMoved(d.GetSafeHwnd(), 100, 200);
        auto device = recording::MakeDevice(std::make_shared<recording::Log>(d.GetSafeHwnd()));
        CHtmlViewComponent view(&d, device.Get(), false);
        for (const auto& c : cases) {
            view.SetViewBounds(c.bounds);
            EXPECT_EQ(view.ForwardMouseMessage(c.message, 0, c.lParam), c.inside) << c.what;
            EXPECT_FALSE(view.ForwardPointerMessage(c.message, 0, c.lParam)) << c.what;
        }
        EXPECT_EQ(GetCapture(), nullptr);
    });
}

// The mouse handling needs a composition device: without one nothing is handled, captured or
// tracked, whatever arrives.
TEST_F(ViewComponentTest, WithoutADeviceTheMouseIsLeftAlone) {
    WithBrowser([](CTessalyAppDlg& d) {
        const HWND hwnd = d.GetSafeHwnd();
        CHtmlViewComponent view(&d, nullptr, false);
        view.SetViewBounds({0, 0, 100, 100});
        TakeCalls();
        TakePostedLeaves(hwnd);
        headless::ClearRecord();
        for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEWHEEL,
                             WM_LBUTTONUP, WM_MOUSELEAVE}) {
            EXPECT_FALSE(view.ForwardMouseMessage(message, 0, At(10, 10))) << std::hex << message;
            EXPECT_FALSE(view.FilterWindowMessage(hwnd, message, 0, At(10, 10))) << std::hex << message;
        }
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(headless::Recorded().captures.empty());
        EXPECT_EQ(TakePostedLeaves(hwnd), 0) << "no tracking was requested";
        SetCapture(hwnd);
        view.ForwardMouseMessage(WM_LBUTTONUP, 0, At(10, 10));
        EXPECT_EQ(GetCapture(), hwnd) << "a capture held by the dialog is left alone";
        ReleaseCapture();
        EXPECT_TRUE(TakeCalls().empty());
    });
}

}  // namespace
