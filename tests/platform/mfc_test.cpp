// The class library's command routing: which WM_COMMAND forms reach ON_COMMAND entries.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The command identifier carried both by the ON_COMMAND entry below and by the low word of each
// WM_COMMAND that the test sends.
constexpr UINT kCommand = 131;

class CommandTarget : public CWnd {
public:
    // Each call of the handler appends to this, so a case passes when the size is 1 for a routed
    // command and 0 when routing skips the message.
    std::vector<UINT> handled;

protected:
    void OnCommand131() { handled.push_back(kCommand); }
    DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CommandTarget, CWnd)
    ON_COMMAND(kCommand, &CommandTarget::OnCommand131)
END_MESSAGE_MAP()
// clang-format on

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    // The class is registered once per process; if that fails, this and every later call return
    // null.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = L"CommandTarget";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, L"CommandTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(CommandRouting, MenuAndAcceleratorCommandsReachOnCommandControlNotificationsDoNot) {
    // A separate window whose handle goes in lParam, so that the message reads as a notification
    // from a control rather than from a menu or an accelerator.
    HWND control = MakeWindow();
    struct Case {
        const char* what;
        WORD code;
        HWND from;
        bool handled;
    };
    const Case cases[] = {
        {"menu", 0, nullptr, true},
        {"accelerator", 1, nullptr, true},
        {"a button's click", 0, control, true},  // BN_CLICKED is 0
        {"a button's double click", 5, control, false},
        {"a control's code 1", 1, control, false},
    };
    for (const auto& c : cases) {
        CommandTarget target;
        // A fresh target for each case keeps `handled` at zero before the message is sent.
        ASSERT_TRUE(target.SubclassWindow(MakeWindow()));
        // The notification code sits in the high word: for the double-click case, MAKEWPARAM(131,
        // 5) is 0x00050083.
        target.SendMessageW(WM_COMMAND, MAKEWPARAM(kCommand, c.code), reinterpret_cast<LPARAM>(c.from));
        EXPECT_EQ(target.handled.size(), c.handled ? 1u : 0u) << c.what;
        target.DestroyWindow();
    }
    DestroyWindow(control);
}

}  // namespace
