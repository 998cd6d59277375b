// Show states on the headless driver: a maximised window fills the driver's work area, the
// window system's allocation has the last word, and a window the window system cannot minimise
// is not minimised.
#include <gtest/gtest.h>
#include <windows.h>

#include "drivers/driver.h"
#include "headless.h"

#include <ostream>
#include <vector>

// RECT lives in the global namespace, where the test's comparisons look for these.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << '{' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << '}';
}

namespace {

struct Size {
    WPARAM kind;
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << "WM_SIZE " << s.kind << ' ' << s.width << 'x' << s.height;
}

std::vector<Size> g_sizes;

LRESULT CALLBACK SizeRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE) g_sizes.push_back({wParam, LOWORD(lParam), HIWORD(lParam)});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

RECT ClientOnScreen(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    return {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
}

class ShowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const ATOM registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = SizeRecordingProc;
            wc.lpszClassName = L"SizeRecording";
            return RegisterClassExW(&wc);
        }();
        ASSERT_NE(registered, 0);
        hwnd = CreateWindowExW(
            0, L"SizeRecording", L"test",
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE,
            10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        normal = ClientOnScreen(hwnd);
        g_sizes.clear();
        headless::ClearRecord();
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        headless::SetWorkArea(nullptr);
        headless::SetCanMinimize(true);
    }
    HWND hwnd = nullptr;
    RECT normal{};
};

TEST_F(ShowStateTest, MaximisedClientAreaIsTheWorkAreaBelowTheCaption) {
    const RECT workArea{100, 30, 1100, 730};  // a monitor with a panel on top and one on the left
    headless::SetWorkArea(&workArea);
    ShowWindow(hwnd, SW_MAXIMIZE);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(ClientOnScreen(hwnd), (RECT{100, 30 + caption, 1100, 730}));
    EXPECT_EQ(g_sizes, (std::vector<Size>{{SIZE_MAXIMIZED, 1000, 700 - caption}}));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(ClientOnScreen(hwnd), normal);
}

// The core's maximised geometry is a guess until the window system allocates the client area,
// also when the window manager brings a minimised window back maximised.
TEST_F(ShowStateTest, WindowSystemAllocationReplacesTheMaximisedGuess) {
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    driver::ReportClientSize(hwnd, 1280, 754);
    driver::ReportMoved(hwnd, 0, 46);
    EXPECT_EQ(ClientOnScreen(hwnd), (RECT{0, 46, 1280, 800}));
    ASSERT_FALSE(g_sizes.empty());
    EXPECT_EQ(g_sizes.back(), (Size{SIZE_MAXIMIZED, 1280, 754}));

    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(IsIconic(hwnd));
    driver::ReportShowState(hwnd, SW_SHOWMAXIMIZED);
    driver::ReportClientSize(hwnd, 1280, 754);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_EQ(g_sizes.back(), (Size{SIZE_MAXIMIZED, 1280, 754}));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client, (RECT{0, 0, 1280, 754}));
}

// Without a window manager nothing iconifies a window: it stays as it is, and its client area
// (the page in it) keeps its size.
TEST_F(ShowStateTest, WindowTheWindowSystemCannotMinimiseStaysAsItIs) {
    headless::SetCanMinimize(false);
    const struct {
        const char* what;
        bool maximised;
        bool systemCommand;  // asked through the system menu's command rather than ShowWindow
    } cases[] = {
        {"ShowWindow", false, false},
        {"SC_MINIMIZE", false, true},
        {"SC_MINIMIZE when maximised", true, true},
    };
    for (const auto& c : cases) {
        ShowWindow(hwnd, c.maximised ? SW_MAXIMIZE : SW_RESTORE);
        const RECT before = ClientOnScreen(hwnd);
        g_sizes.clear();
        headless::ClearRecord();
        if (c.systemCommand) {
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else {
            ShowWindow(hwnd, SW_MINIMIZE);
        }
        EXPECT_FALSE(IsIconic(hwnd)) << c.what;
        EXPECT_EQ(IsZoomed(hwnd) != 0, c.maximised) << c.what;
        EXPECT_TRUE(g_sizes.empty()) << c.what;
        EXPECT_EQ(ClientOnScreen(hwnd), before) << c.what;
        EXPECT_TRUE(headless::Recorded().showCommands.empty()) << c.what;
    }

    // A hidden window asked to show minimised is shown as it is.
    ShowWindow(hwnd, SW_HIDE);
    headless::ClearRecord();
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(headless::Recorded().showCommands, (std::vector<std::pair<HWND, int>>{{hwnd, SW_SHOWNORMAL}}));
}

}  // namespace
