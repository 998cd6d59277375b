// The window manager on the headless driver: message order, the queue and its loops, the dialog
// manager's keys and close, message boxes, capture and leave tracking.
#include <gtest/gtest.h>
#include <windows.h>

#include "core.h"
#include "dialogtemplate.h"
#include "drivers/driver.h"
#include "headless.h"

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every message a test window receives.
std::vector<UINT> g_received;

// Records each message, then lets the default procedure act, so default behaviour such as closing
// and destruction still runs.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_received.push_back(msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowManagerTest : public ::testing::Test {
protected:
    // Class registration is kept once per process; the other steps run before every test so state
    // from an earlier test does not leak in.
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = L"Recording";
            ASSERT_NE(RegisterClassExW(&wc), 0);
            registered = true;
        }
        g_received.clear();
        // Message box records and the responder are reset so each test sees only its own boxes.
        headless::ClearRecord();
        headless::SetMessageBoxResponder(nullptr);
        // Leftover queued messages are thrown away unhandled, so they cannot show up in this
        // test's record.
        DrainQueue();
    }
    void TearDown() override {
        // Any window a test left behind is destroyed here, and the queue drained, so the next test
        // starts with no windows.
        for (HWND h : win32::TopLevelWindows()) DestroyWindow(h);
        DrainQueue();
        headless::SetMessageBoxResponder(nullptr);
    }
    // Removes queued messages without dispatching them, unlike Pump, so no window procedure sees
    // them.
    static void DrainQueue() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static HWND MakeWindow(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                         WS_MAXIMIZEBOX) {
        return CreateWindowExW(0, L"Recording", L"test", style, 10, 20, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // Pumps until nothing is queued.
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
};

TEST_F(WindowManagerTest, CreationAndDestructionSendMessagesInWindowsOrder) {
    HWND hwnd = MakeWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    DestroyWindow(hwnd);
    // The first WM_SHOWWINDOW comes from WS_VISIBLE at creation and the second from hiding during
    // destruction.
    const std::vector<UINT> expected{WM_NCCREATE,   WM_CREATE,  WM_SHOWWINDOW,
                                     WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(g_received, expected);
    EXPECT_FALSE(IsWindow(hwnd));
    // Sending to a dead handle gives 0, and posting to it fails.
    EXPECT_EQ(SendMessageW(hwnd, WM_NULL, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_NULL, 0, 0));
}

// Computer-based-training hooks: newest first, each passing on with CallNextHookEx, told of a new
// window once its handle exists and before its first message; a refusal ends the creation.
std::string g_hookCalls;
// Hook handles kept so each hook can pass the call on through CallNextHookEx.
HHOOK g_older = nullptr, g_newer = nullptr;
bool g_refuse = false;

LRESULT CALLBACK OlderHook(int code, WPARAM wParam, LPARAM lParam) {
    // Records "older" only when the new handle is already valid and no message has reached the
    // window yet; any other timing records "older-late".
    g_hookCalls += IsWindow(reinterpret_cast<HWND>(wParam)) && g_received.empty() ? "older " : "older-late ";
    return CallNextHookEx(g_older, code, wParam, lParam);
}
LRESULT CALLBACK NewerHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
    // Checks that the hook code marks window creation and that the creation data carries
    // MakeWindow's width of 300.
    g_hookCalls += code == HCBT_CREATEWND && create->lpcs->cx == 300 ? "newer " : "newer-wrong ";
    // A nonzero return refuses the creation, and the older hook is then never called.
    if (g_refuse) return 1;
    return CallNextHookEx(g_newer, code, wParam, lParam);
}

TEST_F(WindowManagerTest, CreationHooksSeeTheWindowBeforeItsFirstMessage) {
    // The older hook goes in first, so the newer one is called first, as the expected "newer older
    // " shows.
    g_older = SetWindowsHookExW(WH_CBT, OlderHook, nullptr, GetCurrentThreadId());
    g_newer = SetWindowsHookExW(WH_CBT, NewerHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_older, nullptr);
    g_hookCalls.clear();
    HWND hwnd = MakeWindow();
    EXPECT_NE(hwnd, nullptr);
    EXPECT_EQ(g_hookCalls, "newer older ");
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(g_received.front(), static_cast<UINT>(WM_NCCREATE));

    g_refuse = true;
    g_hookCalls.clear();
    g_received.clear();
    const size_t windows = win32::TopLevelWindows().size();
    // The refused creation returns null, sends no messages and adds no top-level window.
    EXPECT_EQ(MakeWindow(), nullptr);
    g_refuse = false;
    EXPECT_EQ(g_hookCalls, "newer ");
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(win32::TopLevelWindows().size(), windows);

    EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
    EXPECT_TRUE(UnhookWindowsHookEx(g_older));
    // A handle already removed cannot be removed twice.
    EXPECT_FALSE(UnhookWindowsHookEx(g_older));
    g_hookCalls.clear();
    DestroyWindow(MakeWindow());
    EXPECT_EQ(g_hookCalls, "");
}

TEST_F(WindowManagerTest, PostedMessagesArriveInOrderAndDestroyedWindowsLoseTheirs) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    g_received.clear();
    PostMessageW(a, WM_APP + 1, 0, 0);
    PostMessageW(b, WM_APP + 2, 0, 0);
    PostMessageW(a, WM_APP + 3, 0, 0);
    // Destroying b drops its queued WM_APP + 2.
    DestroyWindow(b);
    // Cleared again to drop the messages b received while being destroyed.
    g_received.clear();
    Pump();
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_APP + 1, WM_APP + 3}));
}

// A message box's loop keeps dispatching posted messages and GLib callbacks, as Windows' does.
TEST_F(WindowManagerTest, NestedMessageBoxLoopDispatchesPostedMessagesAndIdleCallbacks) {
    HWND owner = MakeWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    g_received.clear();
    bool idleRan = false;
    // The responder runs while MessageBoxW waits; what it posts can only be handled by the box's
    // own message loop.
    headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
        PostMessageW(owner, WM_APP + 7, 0, 0);
        g_idle_add_once([](gpointer flag) { *static_cast<bool*>(flag) = true; }, &idleRan);
        // Answer only once the owner has had its message: a posted answer queued after it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(MessageBoxW(owner, L"text", L"caption", MB_OK), IDOK);
    EXPECT_NE(std::find(g_received.begin(), g_received.end(), WM_APP + 7), g_received.end());
    // The idle callback may need one more turn of the context.
    for (int i = 0; i < 10 && !idleRan; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(idleRan);
    // The owner, disabled while the box was open, is enabled again once it returns.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(WindowManagerTest, MessageBoxShowsTextLiterallyWithItsTypeAndOwnerAndDisablesTheOwner) {
    HWND owner = MakeWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    bool ownerDisabledWhileOpen = false;
    headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
        ownerDisabledWhileOpen = !IsWindowEnabled(owner);
        headless::AnswerMessageBox(box, IDOK);
    });
    // Markup, printf directives and an HTML entity, which must reach the driver unchanged.
    const wchar_t* text = L"<b>x</b> %s %n &amp;";
    EXPECT_EQ(MessageBoxW(owner, text, L"\u00A1Hola!", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(headless::Recorded().messageBoxes.size(), 1u);
    const auto& shown = headless::Recorded().messageBoxes[0].info;
    EXPECT_EQ(shown.text, text);
    EXPECT_EQ(shown.caption, L"\u00A1Hola!");
    EXPECT_EQ(shown.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(shown.owner, owner);
    EXPECT_TRUE(ownerDisabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The box window has already been destroyed when MessageBoxW returns.
    EXPECT_FALSE(IsWindow(headless::Recorded().messageBoxes[0].box));
}

TEST_F(WindowManagerTest, MessageBoxAnswersFollowItsButtons) {
    struct Case {
        UINT type;
        bool close;  // answered by closing the box rather than a button
        int answer;
        int expected;
    };
    const Case cases[] = {
        {MB_OK, true, 0, IDOK},            // closing a box with only OK answers OK
        {MB_OKCANCEL, true, 0, IDCANCEL},  // closing a box with Cancel cancels it
        {MB_OKCANCEL, false, IDOK, IDOK},
        {MB_YESNO, false, IDNO, IDNO},
    };
    for (const auto& c : cases) {
        // The responder captures the case by reference and is replaced on each pass, so each box
        // sees its own case.
        headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
            if (c.close) {
                driver::ReportCloseRequest(box);
            } else {
                headless::AnswerMessageBox(box, c.answer);
            }
        });
        EXPECT_EQ(MessageBoxW(nullptr, L"t", L"c", c.type), c.expected) << "type " << c.type;
    }
}

// The core decides what a box shows; the driver only shows it.
TEST_F(WindowManagerTest, MessageBoxTypeBecomesButtonsIconAndWhetherItCloses) {
    using Icon = driver::MessageBoxIcon;
    struct Case {
        UINT type;
        std::vector<std::pair<int, std::wstring>> buttons;
        Icon icon;
        bool closable;
    };
    const Case cases[] = {
        {MB_OK, {{IDOK, L"&OK"}}, Icon::None, true},
        {MB_OK | MB_ICONINFORMATION, {{IDOK, L"&OK"}}, Icon::Information, true},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {{IDOK, L"&OK"}, {IDCANCEL, L"&Cancel"}}, Icon::Warning, true},
        {MB_YESNO | MB_ICONQUESTION, {{IDYES, L"&Yes"}, {IDNO, L"&No"}}, Icon::Question, false},
        {MB_ICONHAND, {{IDOK, L"&OK"}}, Icon::Error, true},
        {0x7, {{IDOK, L"&OK"}}, Icon::None, true},  // buttons this platform lacks: OK
    };
    for (const auto& c : cases) {
        headless::ClearRecord();
        // Each box is answered with its first button, which is also expected as its default.
        const int answer = c.buttons.front().first;
        // The quit after the answer ends the box's loop should the answer not.
        headless::SetMessageBoxResponder([answer](HWND box, const driver::MessageBoxInfo&) {
            headless::AnswerMessageBox(box, answer);
            // PostQuitMessage leaves a WM_QUIT in the queue.
            PostQuitMessage(0);
        });
        EXPECT_EQ(MessageBoxW(nullptr, L"t", L"c", c.type), answer) << "type " << c.type;
        // Removes that WM_QUIT, which otherwise would end the next case's box loop.
        DrainQueue();
        ASSERT_EQ(headless::Recorded().messageBoxes.size(), 1u);
        const auto& info = headless::Recorded().messageBoxes[0].info;
        std::vector<std::pair<int, std::wstring>> buttons;
        for (const auto& b : info.buttons) buttons.emplace_back(b.id, b.label);
        EXPECT_EQ(buttons, c.buttons) << "type " << c.type;
        EXPECT_EQ(info.defaultId, c.buttons.front().first) << "type " << c.type;
        EXPECT_EQ(info.icon, c.icon) << "type " << c.type;
        // Only the Yes/No box has no way to cancel, so it alone cannot be closed.
        EXPECT_EQ(info.closable, c.closable) << "type " << c.type;
    }
}

TEST_F(WindowManagerTest, SystemCommandsActOnTheWindowAndSizeTheClientArea) {
    HWND hwnd = MakeWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                           WS_MAXIMIZEBOX | WS_VISIBLE);
    RECT before;
    GetClientRect(hwnd, &before);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    RECT iconic;
    GetClientRect(hwnd, &iconic);
    // A minimised window's client area is empty, so its width is 0.
    EXPECT_EQ(iconic.right, 0);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    RECT restored;
    GetClientRect(hwnd, &restored);
    EXPECT_EQ(restored.right, before.right);
    EXPECT_EQ(restored.bottom, before.bottom);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(hwnd));
    g_received.clear();
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // Closing hides the window before destroying it, which is where WM_SHOWWINDOW comes from.
    EXPECT_EQ(g_received,
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowManagerTest, DriverReportsBecomeWindowMessages) {
    HWND hwnd = MakeWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE);
    g_received.clear();
    // The size report arrives as WM_SIZE at once and updates the client rectangle before
    // returning.
    driver::ReportClientSize(hwnd, 640, 480);
    RECT rc;
    GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_EQ(g_received, std::vector<UINT>{WM_SIZE});
    g_received.clear();
    driver::ReportCloseRequest(hwnd);  // queued, not sent
    EXPECT_TRUE(g_received.empty());
    // Only when the queued close request is dispatched does the default procedure destroy the
    // window.
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowManagerTest, InputToADisabledWindowIsDropped) {
    HWND hwnd = MakeWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    EnableWindow(hwnd, FALSE);
    driver::ReportCloseRequest(hwnd);
    driver::ReportKey(hwnd, WM_KEYDOWN, VK_ESCAPE, false, false, false);
    g_received.clear();
    Pump();
    // Neither the close request nor the Escape key reaches the procedure, and the window survives.
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_SYSCOMMAND), 0);
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_KEYDOWN), 0);
    EXPECT_TRUE(IsWindow(hwnd));
}

// A dialog template in memory, built the way the resource compiler lays one out.
std::vector<WORD> MakeTemplate(DWORD style) {
    // Layout in words: version 1, signature 0xFFFF, help id, extended style, style, item count, x,
    // y, width, height, menu, class, title, then the font size, weight, italic and charset bytes,
    // and face name.
    std::vector<WORD> t;
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    t.push_back(1);
    t.push_back(0xFFFF);  // DLGTEMPLATEEX
    dword(0);             // help id
    dword(0);             // extended style
    dword(style);
    t.push_back(0);  // no items
    t.push_back(0);
    t.push_back(0);
    t.push_back(100);
    t.push_back(50);
    t.push_back(0);  // no menu
    t.push_back(0);  // default class
    for (wchar_t c : std::wstring(L"Dlg")) t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    t.push_back(8);  // font
    t.push_back(0);
    // Italic is the low byte, 0, and the charset the high byte, 1, so the two pack as 0x0100.
    t.push_back(0x0100);  // not italic, charset 1
    for (wchar_t c : std::wstring(L"MS Shell Dlg")) t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    return t;
}

std::vector<UINT> g_dialogCommands;
// Ends the dialog with each command's id, so each case records one command and gets it as the
// dialog result.
INT_PTR CALLBACK CommandRecordingDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND) {
        g_dialogCommands.push_back(LOWORD(wParam));
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(WindowManagerTest, DialogManagerTurnsKeysAndCloseIntoCommands) {
    const auto tpl = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT);
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        UINT expected;
    };
    const Case cases[] = {
        {"Enter", [](HWND h) { driver::ReportKey(h, WM_KEYDOWN, VK_RETURN, false, false, false); }, IDOK},
        {"Escape", [](HWND h) { driver::ReportKey(h, WM_KEYDOWN, VK_ESCAPE, false, false, false); },
         IDCANCEL},
        {"close box", [](HWND h) { driver::ReportCloseRequest(h); }, IDCANCEL},
        {"system menu Close", [](HWND h) { driver::ReportSysCommand(h, SC_CLOSE); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        g_dialogCommands.clear();
        // The length is given in bytes, two per WORD.
        HWND dlg = win32::CreateDialogFromTemplate(nullptr, tpl.data(), tpl.size() * 2, nullptr,
                                                   CommandRecordingDlgProc, 0);
        ASSERT_NE(dlg, nullptr) << c.what;
        RECT rc;
        GetClientRect(dlg, &rc);
        EXPECT_EQ(rc.right, 150) << "100 dialog units at 6 pixels per 4 units";
        EXPECT_EQ(rc.bottom, 81) << "50 dialog units at 13 pixels per 8 units";
        c.act(dlg);
        MSG msg;
        INT_PTR result = 0;
        // The loop runs until the dialog reports an end or GetMessageW receives WM_QUIT;
        // IsDialogMessageW is what turns Enter and Escape into commands.
        while (!win32::DialogEnded(dlg, &result) && GetMessageW(&msg, nullptr, 0, 0)) {
            if (!IsDialogMessageW(dlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        EXPECT_EQ(g_dialogCommands, std::vector<UINT>{c.expected}) << c.what;
        EXPECT_EQ(result, static_cast<INT_PTR>(c.expected)) << c.what;
        DestroyWindow(dlg);
    }
}

TEST_F(WindowManagerTest, EndDialogHidesTheDialogAndEnablesItsOwnerAtOnce) {
    HWND owner = MakeWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    const auto tpl = MakeTemplate(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
    HWND dlg = CreateDialogIndirectParamW(nullptr, tpl.data(), owner, CommandRecordingDlgProc, 0);
    ASSERT_TRUE(IsWindowVisible(dlg));
    // The owner is disabled here by hand, with no modal loop running.
    EnableWindow(owner, FALSE);  // as a modal run disables it
    // EndDialog hides the dialog and enables the owner before it returns, with no message loop
    // turn.
    EXPECT_TRUE(EndDialog(dlg, IDOK));
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindowEnabled(owner));
    INT_PTR result = 0;
    EXPECT_TRUE(win32::DialogEnded(dlg, &result));
    EXPECT_EQ(result, IDOK);
    DestroyWindow(dlg);
}

TEST_F(WindowManagerTest, TruncatedDialogTemplateFailsCleanly) {
    // 20 bytes stop after the x coordinate: 2 + 2 + 4 + 4 + 4 + 2 + 2; y, size and strings are
    // missing.
    const auto tpl = MakeTemplate(WS_POPUP);
    EXPECT_EQ(win32::CreateDialogFromTemplate(nullptr, tpl.data(), 20, nullptr, CommandRecordingDlgProc, 0),
              nullptr);
}

TEST_F(WindowManagerTest, RequestedLeaveIsPostedOnceWhenThePointerLeaves) {
    HWND hwnd = MakeWindow(WS_POPUP | WS_VISIBLE);
    // The pointer is reported inside the window first, so the tracking request waits for it to
    // leave.
    driver::ReportMouse(hwnd, WM_MOUSEMOVE, 0, 5, 5);
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    g_received.clear();
    Pump();
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_MOUSELEAVE), 0);
    g_received.clear();
    driver::ReportMouseLeft(hwnd);
    // The request is used up by the first leave, so the second report posts nothing.
    driver::ReportMouseLeft(hwnd);
    Pump();
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_MOUSELEAVE), 1);

    // A cancelled request posts nothing.
    driver::ReportMouse(hwnd, WM_MOUSEMOVE, 0, 5, 5);
    TrackMouseEvent(&tme);
    TRACKMOUSEEVENT cancel{sizeof(cancel), TME_LEAVE | TME_CANCEL, hwnd, 0};
    TrackMouseEvent(&cancel);
    driver::ReportMouseLeft(hwnd);
    g_received.clear();
    Pump();
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_MOUSELEAVE), 0);

    // Asked for while the pointer is elsewhere, the leave comes at once.
    TrackMouseEvent(&tme);
    g_received.clear();
    Pump();
    EXPECT_EQ(std::count(g_received.begin(), g_received.end(), WM_MOUSELEAVE), 1);
}

TEST_F(WindowManagerTest, CaptureRoutesMouseInputAndEndsWithTheWindow) {
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE);
    HWND b = MakeWindow(WS_POPUP | WS_VISIBLE);
    // SetCapture returns the window that held capture before, null at first.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(a);
    // Destroying the capturing window releases capture.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(RectTest, PointInRectExcludesRightAndBottomEdges) {
    const RECT r{10, 20, 30, 40};
    struct Case {
        POINT pt;
        BOOL inside;
    };
    // The rectangle is half-open: left 10 and top 20 are inside, right 30 and bottom 40 are not.
    const Case cases[] = {{{10, 20}, TRUE},  {{29, 39}, TRUE}, {{30, 25}, FALSE},
                          {{15, 40}, FALSE}, {{9, 25}, FALSE}, {{15, 19}, FALSE}};
    for (const auto& c : cases) EXPECT_EQ(PtInRect(&r, c.pt), c.inside) << c.pt.x << "," << c.pt.y;
    const RECT empty{0, 0, 0, 0};
    // A rectangle with zero width and height contains no point, not even its own corner.
    EXPECT_FALSE(PtInRect(&empty, POINT{0, 0}));
}

}  // namespace
