// The application's start-up and the main dialog, run modally on the headless driver.
#include <gtest/gtest.h>

#include "TessalyApp.h"
#include "TessalyAppConfig.h"
#include "TessalyAppDlg.h"
#include "core.h"
#include "ModalRun.h"
#include "headless.h"

#include <glib.h>

#include <functional>
#include <string>

namespace {

// Opens the handlers of the dialog to the tests.
class TestDlg : public CTessalyAppDlg {
public:
    using CTessalyAppDlg::OnQueryDragIcon;
    using CTessalyAppDlg::OnSysCommand;
};

using modal_run::WhenRunning;

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::ClearRecord();
        headless::SetMessageBoxResponder(nullptr);
        theApp.SetCurrentHandles();
    }
    void TearDown() override { headless::SetMessageBoxResponder(nullptr); }

    // Runs the dialog modally as the main window; the script runs inside the modal loop and must
    // end it.
    static INT_PTR RunDialog(TestDlg& dlg, std::function<void(TestDlg&)> script) {
        return modal_run::AsMainWindow(dlg, [&dlg, script] { script(dlg); });
    }

    static std::vector<headless::ShownMessageBox>& Boxes() { return headless::Recorded().messageBoxes; }
};

TEST_F(MainDialogTest, InitialisationSetsUpTheWindowFromItsTemplate) {
    TestDlg dlg;
    RunDialog(dlg, [](TestDlg& d) {
        HWND hwnd = d.GetSafeHwnd();
        wchar_t caption[256];
        GetWindowTextW(hwnd, caption, 256);
        EXPECT_EQ(std::wstring(caption), std::wstring(L"TessalyApp with ") + TESSALY_AUTHOR_NAME);
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        EXPECT_TRUE(style & WS_THICKFRAME);
        EXPECT_TRUE(style & WS_MINIMIZEBOX);
        EXPECT_TRUE(style & WS_MAXIMIZEBOX);
        EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
        RECT rc;
        GetClientRect(hwnd, &rc);
        EXPECT_EQ(rc.right, 584);   // 389 dialog units
        EXPECT_EQ(rc.bottom, 377);  // 232 dialog units
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&d));
        HICON big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
        EXPECT_NE(big, nullptr);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), big);
        EXPECT_EQ(d.OnQueryDragIcon(), big);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)), big);

        // The system menu ends with a separator and the About entry.
        HMENU menu = GetSystemMenu(hwnd, FALSE);
        const int n = GetMenuItemCount(menu);
        ASSERT_GE(n, 2);
        EXPECT_TRUE(GetMenuState(menu, n - 2, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_EQ(GetMenuItemID(menu, n - 1), static_cast<UINT>(IDM_ABOUTBOX));
        wchar_t text[64];
        GetMenuStringW(menu, n - 1, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, L"&About TessalyApp...");
        d.EndDialog(IDOK);
    });
}

// Every system command whose value masked with 0xFFF0 is 0x10 opens the About box; every other
// one, such as SC_MOVE (0xF010, the same low bits), gets the default processing, which the
// window's state shows.
TEST_F(MainDialogTest, AboutCommandMask) {
    struct Case {
        UINT command;
        bool about;
        bool iconic, zoomed;  // afterwards
    };
    const Case cases[] = {
        {0x10, true, false, false},        {0x1F, true, false, false},
        {0x10010, true, false, false},     {0x18, true, false, false},
        {0x20, false, false, false},       {0x0F, false, false, false},
        {SC_MOVE, false, false, false},    {SC_MOVE | 0x3, false, false, false},
        {SC_MINIMIZE, false, true, false}, {SC_RESTORE, false, false, false},
        {SC_MAXIMIZE, false, false, true}, {SC_RESTORE | 0xF, false, false, false},
    };
    TestDlg dlg;
    RunDialog(dlg, [&](TestDlg& d) {
        const HWND hwnd = d.GetSafeHwnd();
        for (const auto& c : cases) {
            Boxes().clear();
            SendMessageW(hwnd, WM_SYSCOMMAND, c.command, 0);
            EXPECT_EQ(Boxes().size(), c.about ? 1u : 0u) << std::hex << c.command;
            EXPECT_EQ(IsIconic(hwnd) != FALSE, c.iconic) << std::hex << c.command;
            EXPECT_EQ(IsZoomed(hwnd) != FALSE, c.zoomed) << std::hex << c.command;
        }
        // Called outside any message, a command that is not About has nothing to pass on.
        Boxes().clear();
        d.OnSysCommand(SC_MINIMIZE, 0);
        EXPECT_TRUE(Boxes().empty());
        d.EndDialog(IDOK);
    });
}

TEST_F(MainDialogTest, AboutBoxHasNoOwnerAndCreditsTheAuthor) {
    TestDlg dlg;
    RunDialog(dlg, [](TestDlg& d) {
        // The system menu's entry, and command 131 from outside, both open it.
        driver::ReportSysCommand(d.GetSafeHwnd(), IDM_ABOUTBOX);
        PostMessageW(d.GetSafeHwnd(), WM_COMMAND, IDM_ABOUT, 0);
        WhenRunning([&d] {
            ASSERT_EQ(Boxes().size(), 2u);
            for (const auto& box : Boxes()) {
                EXPECT_EQ(box.info.owner, nullptr);
                EXPECT_EQ(box.info.text, std::wstring(L"This application is designed and developed by ") +
                                             TESSALY_AUTHOR_NAME);
                EXPECT_EQ(box.info.caption, L"\u00A1Hola, mundo!");
                EXPECT_EQ(box.info.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
            }
            d.EndDialog(IDOK);
        });
    });
}

TEST_F(MainDialogTest, ClosingRoadsEndTheModalLoop) {
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"close box", [](HWND h) { driver::ReportCloseRequest(h); }, IDCANCEL},
        {"system menu Close", [](HWND h) { driver::ReportSysCommand(h, SC_CLOSE); }, IDCANCEL},
        {"Escape", [](HWND h) { driver::ReportKey(h, WM_KEYDOWN, VK_ESCAPE, false, false, false); },
         IDCANCEL},
        {"Enter", [](HWND h) { driver::ReportKey(h, WM_KEYDOWN, VK_RETURN, false, false, false); }, IDOK},
    };
    for (const auto& c : cases) {
        TestDlg dlg;
        HWND seen = nullptr;
        const INT_PTR result = RunDialog(dlg, [&](TestDlg& d) {
            seen = d.GetSafeHwnd();
            c.act(seen);
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_FALSE(IsWindow(seen)) << c.what;
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr) << c.what;
    }
}

TEST_F(MainDialogTest, HelpKeyReachesTheApplicationsHelpHandler) {
    struct Case {
        bool shift;
        bool reaches;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        TestDlg dlg;
        testing::internal::CaptureStderr();
        RunDialog(dlg, [&](TestDlg& d) {
            driver::ReportKey(d.GetSafeHwnd(), WM_KEYDOWN, VK_F1, c.shift, false, false);
            PostMessageW(d.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("CWinApp::OnHelp: no help file") != std::string::npos, c.reaches) << err;
        EXPECT_TRUE(Boxes().empty());
        win32::SetModifierState(false, false, false);
    }
}

// The WM_ICONERASEBKGND messages a window receives: their parameters, and how many icons had
// been drawn when each arrived.
struct IconErase {
    WPARAM hdc;
    LPARAM lParam;
    size_t iconsDrawnBefore;
};
std::vector<IconErase> g_iconErases;

LRESULT CALLBACK RecordIconErase(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_ICONERASEBKGND)
        g_iconErases.push_back({wParam, lParam, headless::Recorded().drawnIcons.size()});
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// x = (width - icon width + 1) / 2, truncated toward zero; y likewise. The background is erased
// first, through the paint device context.
TEST_F(MainDialogTest, MinimisedPaintingCentresTheIcon) {
    struct Case {
        int width, height, x, y;
    };
    const Case cases[] = {{0, 0, -15, -15}, {33, 64, 1, 16}, {64, 33, 16, 1}};
    TestDlg dlg;
    RunDialog(dlg, [&](TestDlg& d) {
        HWND hwnd = d.GetSafeHwnd();
        HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
        ASSERT_TRUE(SetWindowSubclass(hwnd, RecordIconErase, 1, 0));
        for (const auto& c : cases) {
            ShowWindow(hwnd, SW_RESTORE);
            driver::ReportClientSize(hwnd, c.width, c.height);
            SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | WS_MINIMIZE);
            headless::Recorded().drawnIcons.clear();
            g_iconErases.clear();
            SendMessageW(hwnd, WM_PAINT, 0, 0);
            ASSERT_EQ(g_iconErases.size(), 1u) << c.width;
            EXPECT_NE(g_iconErases[0].hdc, 0u);
            EXPECT_EQ(g_iconErases[0].lParam, 0);
            EXPECT_EQ(g_iconErases[0].iconsDrawnBefore, 0u);
            ASSERT_EQ(headless::Recorded().drawnIcons.size(), 1u);
            EXPECT_EQ(headless::Recorded().drawnIcons[0].x, c.x) << c.width;
            EXPECT_EQ(headless::Recorded().drawnIcons[0].y, c.y) << c.height;
            EXPECT_EQ(headless::Recorded().drawnIcons[0].icon, icon);
            SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~WS_MINIMIZE);
        }
        // Really minimised, the client area is empty: the first case's position.
        headless::Recorded().drawnIcons.clear();
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(hwnd));
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        ASSERT_FALSE(headless::Recorded().drawnIcons.empty());
        EXPECT_EQ(headless::Recorded().drawnIcons.back().x, -15);
        // Not minimised, painting is the class library's: no icon, no icon background.
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        headless::Recorded().drawnIcons.clear();
        g_iconErases.clear();
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        EXPECT_TRUE(headless::Recorded().drawnIcons.empty());
        EXPECT_TRUE(g_iconErases.empty());
        RemoveWindowSubclass(hwnd, RecordIconErase, 1);
        d.EndDialog(IDOK);
    });
}

// Counts its live copies, to show each posted copy is freed exactly once.
struct CountedTask {
    static inline int live = 0;
    static inline int runs = 0;
    CountedTask() { ++live; }
    CountedTask(const CountedTask&) { ++live; }
    ~CountedTask() { --live; }
    void operator()() const { ++runs; }
};

TEST_F(MainDialogTest, PostedTasksRunOnceAndAreFreed) {
    CountedTask::live = 0;
    CountedTask::runs = 0;
    TestDlg dlg;
    dlg.PostTask(CountedTask{});  // no window yet: posting fails and the copy is freed
    EXPECT_EQ(CountedTask::live, 0);
    RunDialog(dlg, [](TestDlg& d) {
        d.PostTask(CountedTask{});
        d.PostTask(CountedTask{});
        EXPECT_EQ(CountedTask::live, 2);
        // Someone else's WM_APP is not taken for a task.
        PostMessageW(d.GetSafeHwnd(), WM_APP, 12345, 0);
        WhenRunning([&d] {
            EXPECT_EQ(CountedTask::runs, 2);
            EXPECT_EQ(CountedTask::live, 0);
            // Tasks still queued when the window goes are freed with it.
            d.EndDialog(IDOK);
            d.PostTask(CountedTask{});
        });
    });
    EXPECT_EQ(CountedTask::runs, 2);
    EXPECT_EQ(CountedTask::live, 0);
}

TEST_F(MainDialogTest, InitInstanceRunsTheDialogAndEndsWhateverTheResult) {
    // Steps 1 to 5 in order, COM for the dialog's thread, then the clean-up after the modal run.
    const std::vector<std::string> services{
        "InitCommonControlsEx(8,0xff)",
        "CWinApp::InitInstance",
        "AfxEnableControlContainer",
        "CShellManager",
        "SetDefaultManager(CMFCVisualManagerWindows)",
        "CoInitializeEx(0x6)",
        "~CShellManager",
        "ControlBarCleanUp",
    };
    for (UINT command : {IDOK, IDCANCEL}) {
        win32::ServiceCalls().clear();
        bool sawMainWindow = false;
        int shellManagers = -1;
        WhenRunning([&] {
            CWnd* main = AfxGetMainWnd();
            ASSERT_NE(main, nullptr);
            sawMainWindow = main->GetSafeHwnd() != nullptr;
            shellManagers = CShellManager::LiveCount();
            EXPECT_TRUE(AfxControlContainerEnabled());
            EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerWindows)));
            EXPECT_TRUE(win32::Restart().registered);
            PostMessageW(main->GetSafeHwnd(), WM_COMMAND, command, 0);
        });
        {
            modal_run::Watchdog bound("InitInstance");
            EXPECT_FALSE(theApp.InitInstance());
        }
        EXPECT_EQ(win32::ServiceCalls(), services);
        EXPECT_TRUE(sawMainWindow);
        EXPECT_EQ(shellManagers, 1);
        EXPECT_EQ(CShellManager::LiveCount(), 0);
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        EXPECT_EQ(theApp.m_dwRestartManagerSupportFlags,
                  static_cast<DWORD>(AFX_RESTART_MANAGER_SUPPORT_RESTART));
        EXPECT_TRUE(win32::TopLevelWindows().empty());
    }
}

}  // namespace
