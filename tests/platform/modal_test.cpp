// Modal loops on the headless driver: a dialog ended while a message box is open, boxes answered
// while a newer one is open, and a box whose owner goes. Boxes are opened from GLib sources on the
// default main context, as the engine delivers its callbacks.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless.h"

namespace {

constexpr UINT kMainDialog = 102;  // the program's main dialog: visible, no controls

// Runs a function from an idle source, as the engine runs its callbacks.
void FromCallback(std::function<void()> f) {
    g_idle_add_once(
        [](gpointer data) {
            std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
            (*owned)();
        },
        new std::function<void()>(std::move(f)));
}

// Ends every loop with WM_QUIT if the test has not finished within two seconds, so that a loop
// that waits for a message that never comes fails the test instead of hanging it.
class Watchdog {
public:
    Watchdog() {
        id_ = g_timeout_add(
            2000,
            [](gpointer self) -> gboolean {
                auto* w = static_cast<Watchdog*>(self);
                w->fired_ = true;
                w->id_ = 0;
                PostQuitMessage(0);
                return G_SOURCE_REMOVE;
            },
            this);
    }
    ~Watchdog() {
        if (id_) g_source_remove(id_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    bool fired() const { return fired_; }

private:
    guint id_ = 0;
    bool fired_ = false;
};

bool TakenOffScreen(HWND hwnd) {
    const auto& destroyed = headless::Recorded().destroyed;
    return std::find(destroyed.begin(), destroyed.end(), hwnd) != destroyed.end();
}

class ModalLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::ClearRecord();
        headless::SetMessageBoxResponder([](HWND, const driver::MessageBoxInfo&) {});  // answered by the test
    }
    void TearDown() override { headless::SetMessageBoxResponder(nullptr); }
};

// The close box ends the dialog while a box that an engine callback opened is open: the dialog
// leaves the screen at once, and its modal run returns once the box is answered, with nothing
// else posted.
TEST_F(ModalLoopTest, DialogEndedUnderABoxFromACallbackReturnsWhenTheBoxIsAnswered) {
    Watchdog watchdog;
    CDialog dlg(kMainDialog);
    HWND hwnd = nullptr;
    bool visibleBeforeClose = false, hiddenAfterClose = false;
    int boxResult = -1;
    headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
        visibleBeforeClose = IsWindowVisible(hwnd);
        driver::ReportCloseRequest(hwnd);  // handled by the box's loop
        FromCallback([&, box] {
            hiddenAfterClose = !IsWindowVisible(hwnd) && IsWindow(hwnd);
            headless::AnswerMessageBox(box, IDOK);
        });
    });
    FromCallback([&] {
        hwnd = dlg.GetSafeHwnd();
        FromCallback([&] { boxResult = MessageBoxW(nullptr, L"Failed", L"caption", MB_OK); });
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(watchdog.fired()) << "the modal loop waited for a message after the box was answered";
    EXPECT_TRUE(visibleBeforeClose);
    EXPECT_TRUE(hiddenAfterClose);
    EXPECT_EQ(boxResult, IDOK);
    EXPECT_FALSE(IsWindow(hwnd));
}

// Two boxes answered oldest first: the older leaves the screen when it is answered, and its
// MessageBoxW returns when the newer box's does, without another message.
TEST_F(ModalLoopTest, BoxAnsweredUnderANewerOneGoesAtOnceAndReturnsAfterIt) {
    Watchdog watchdog;
    HWND older = nullptr;
    std::vector<std::string> returns;
    bool olderGoneWhileNewerOpen = false;
    headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo& info) {
        if (info.text == L"older") {
            older = box;
            FromCallback([&] {
                MessageBoxW(nullptr, L"newer", L"caption", MB_OK);
                returns.push_back("newer");
            });
            return;
        }
        headless::AnswerMessageBox(older, IDOK);
        FromCallback([&, box] {
            olderGoneWhileNewerOpen = returns.empty() && !IsWindowVisible(older) && TakenOffScreen(older);
            headless::AnswerMessageBox(box, IDOK);
        });
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"older", L"caption", MB_OKCANCEL), IDOK);
    returns.push_back("older");
    EXPECT_FALSE(watchdog.fired()) << "the older box's loop waited for a message after the newer returned";
    EXPECT_TRUE(olderGoneWhileNewerOpen);
    EXPECT_EQ(returns, (std::vector<std::string>{"newer", "older"}));
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// An owner destroyed while its box is open ends the box: MessageBoxW returns 0 and the box leaves
// the screen.
TEST_F(ModalLoopTest, DestroyingTheOwnerEndsItsBox) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = L"ModalLoopOwner";
        return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    Watchdog watchdog;
    HWND owner = CreateWindowExW(0, L"ModalLoopOwner", L"owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND shown = nullptr;
    headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
        shown = box;
        FromCallback([owner] { DestroyWindow(owner); });
    });
    EXPECT_EQ(MessageBoxW(owner, L"text", L"caption", MB_OKCANCEL), 0);
    EXPECT_FALSE(watchdog.fired()) << "the box's loop went on after its owner was destroyed";
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_TRUE(TakenOffScreen(shown));
}

}  // namespace
