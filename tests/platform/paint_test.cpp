// Painting on the headless driver: the contexts of BeginPaint and the icons drawn on them.
#include <gtest/gtest.h>
#include <windows.h>

#include "headless.h"

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = L"PaintTest";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        hwnd_ = CreateWindowExW(0, L"PaintTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        icon_ = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
        ASSERT_NE(icon_, nullptr);
        headless::ClearRecord();
    }
    void TearDown() override {
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    static size_t Drawn() { return headless::Recorded().drawnIcons.size(); }

    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
};

TEST_F(PaintTest, IconIsDrawnOnTheContextOfAPaintInProgress) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd_, &ps);
    ASSERT_NE(hdc, nullptr);
    EXPECT_TRUE(DrawIcon(hdc, 3, 4, icon_));
    ASSERT_EQ(Drawn(), 1u);
    EXPECT_EQ(headless::Recorded().drawnIcons[0].x, 3);
    EXPECT_EQ(headless::Recorded().drawnIcons[0].icon, icon_);
    EXPECT_TRUE(EndPaint(hwnd_, &ps));
}

// A context that is no longer live, or never was, and an icon that is none, fail without being
// read; the sanitizer build catches a read of a freed context.
TEST_F(PaintTest, StaleOrForeignHandlesFailAndDrawNothing) {
    PAINTSTRUCT ps;
    HDC ended = BeginPaint(hwnd_, &ps);
    EndPaint(hwnd_, &ps);
    EXPECT_FALSE(DrawIcon(ended, 0, 0, icon_)) << "after EndPaint";

    HDC live = BeginPaint(hwnd_, &ps);
    int notAnIcon[16] = {};
    EXPECT_FALSE(DrawIcon(live, 0, 0, reinterpret_cast<HICON>(notAnIcon))) << "foreign icon";
    EXPECT_FALSE(DrawIcon(live, 0, 0, nullptr)) << "no icon";
    long notAContext[16] = {};
    EXPECT_FALSE(DrawIcon(reinterpret_cast<HDC>(notAContext), 0, 0, icon_)) << "foreign context";
    EXPECT_FALSE(DrawIcon(nullptr, 0, 0, icon_)) << "no context";

    DestroyWindow(hwnd_);
    EXPECT_FALSE(DrawIcon(live, 0, 0, icon_)) << "context of a destroyed window";
    EXPECT_EQ(Drawn(), 0u);
}

}  // namespace
