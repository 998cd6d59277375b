// The dialog's browser on the test runtime: creation and its failure roads, the view component's
// layout, page messages, zoom changes and the release of every browser object.
#include <gtest/gtest.h>

#include "HtmlViewComponent.h"
#include "ModalRun.h"
#include "TestRuntime.h"
#include "TessalyApp.h"
#include "TessalyAppConfig.h"
#include "TessalyAppDlg.h"
#include "core.h"
#include "headless.h"

#include <glib.h>

#include <functional>
#include <string>

namespace {

std::string Narrow(const std::wstring& w) {
    return win32::ToUtf8(w);
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_runtime::Reset();
        headless::ClearRecord();
        headless::SetMessageBoxResponder(nullptr);
        theApp.SetCurrentHandles();
    }
    void TearDown() override {
        headless::SetMessageBoxResponder(nullptr);
        test_runtime::Reset();
    }

    // Runs the main dialog modally; the script runs in the modal loop and ends it. Returns the
    // diagnostic output written meanwhile.
    static std::string Run(std::function<void(CTessalyAppDlg&)> script) {
        testing::internal::CaptureStderr();
        {
            CTessalyAppDlg dlg;
            modal_run::AsMainWindow(dlg, [&dlg, script] { script(dlg); });
        }
        return testing::internal::GetCapturedStderr();
    }

    static void Close(CTessalyAppDlg& dlg) { driver::ReportCloseRequest(dlg.GetSafeHwnd()); }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static std::vector<headless::ShownMessageBox>& Boxes() { return headless::Recorded().messageBoxes; }
};

TEST_F(BrowserTest, SuccessfulStartSubscribesBeforeNavigatingAndLaysTheViewOut) {
    const std::string out = Run([](CTessalyAppDlg& d) {
        ASSERT_EQ(test_runtime::PendingEnvironments(), 1u);
        auto options = test_runtime::LastStartOptions();
        ASSERT_TRUE(options.has_value());
        EXPECT_EQ(options->targetCompatibleBrowserVersion.value_or(L""), L"103.0.1264.42");
        EXPECT_FALSE(options->allowSingleSignOnUsingOSPrimaryAccount);
        EXPECT_FALSE(options->exclusiveUserDataFolderAccess);
        EXPECT_FALSE(options->additionalBrowserArguments.has_value() &&
                     !options->additionalBrowserArguments->empty());

        ASSERT_TRUE(test_runtime::CompleteEnvironment());
        ASSERT_EQ(test_runtime::PendingControllers(), 1u);
        EXPECT_EQ(test_runtime::LastControllerParent(), d.GetSafeHwnd());
        test_runtime::ClearCalls();
        ASSERT_TRUE(test_runtime::CompleteController());

        const std::vector<std::string> expected{
            "get_CoreWebView2()",
            "add_ZoomFactorChanged()",
            "put_Bounds(0,0,0,0)",
            "add_WebMessageReceived()",
            "Navigate(" + Narrow(TESSALY_START_PAGE) + ")",
            "put_Bounds(0,0,584,377)",
        };
        EXPECT_EQ(test_runtime::Calls(), expected);
        EXPECT_NE(d.FindComponent<CHtmlViewComponent>(), nullptr);
        EXPECT_EQ(test_runtime::WebMessageHandlers(), 1u);

        // Every size change keeps the view on the client area.
        driver::ReportClientSize(d.GetSafeHwnd(), 800, 600);
        EXPECT_EQ(test_runtime::Bounds().right, 800);
        EXPECT_EQ(test_runtime::Bounds().bottom, 600);
        ShowWindow(d.GetSafeHwnd(), SW_MAXIMIZE);
        RECT client;
        GetClientRect(d.GetSafeHwnd(), &client);
        EXPECT_EQ(test_runtime::Bounds().right, client.right);
        Close(d);
    });
    EXPECT_EQ(Count(out, "Web Page Opened Successfully"), 1u);
    EXPECT_NE(out.find("TessalyAppDlg.cpp("), std::string::npos);
    // The dialog gave its references back without closing the controller.
    EXPECT_EQ(test_runtime::CountCalls("Close"), 0u);
    EXPECT_EQ(test_runtime::CountCalls("remove_ZoomFactorChanged"), 1u);
    EXPECT_EQ(test_runtime::LiveObjects(), 0);
    EXPECT_EQ(test_runtime::HeldHandlers(), 0);
}

TEST_F(BrowserTest, FailedStartsAreReportedOnce) {
    // No engine: one diagnostic line, no box.
    test_runtime::FailStart(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    std::string out = Run([](CTessalyAppDlg& d) { Close(d); });
    EXPECT_EQ(
        Count(out,
              "Couldn't find Microsoft Edge Browser installation. Do you have a version installed that is "
              "compatible with this "),
        1u);
    EXPECT_TRUE(Boxes().empty());

    // Any other failure: the box, with no owner, before the dialog goes on.
    test_runtime::FailStart(E_ACCESSDENIED);
    out = Run([](CTessalyAppDlg& d) { Close(d); });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].info.text, L"Failed to create webview environment");
    EXPECT_EQ(Boxes()[0].info.caption, L"\u00A1Hola, mundo!");
    EXPECT_EQ(Boxes()[0].info.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(Boxes()[0].info.owner, nullptr);
    EXPECT_EQ(out.find("Couldn't find"), std::string::npos);
    EXPECT_EQ(test_runtime::LiveObjects(), 0);
}

TEST_F(BrowserTest, FailedCompletionsLeaveTheBrowserAbsent) {
    struct Case {
        const char* what;
        std::function<void()> complete;
        size_t failedLines;
        size_t boxes;
    };
    const Case cases[] = {
        {"environment without an object", [] { test_runtime::CompleteEnvironment(E_FAIL, false); }, 0, 1},
        {"controller S_FALSE",
         [] {
             test_runtime::CompleteEnvironment();
             test_runtime::CompleteController(S_FALSE);
         },
         1, 0},
        {"controller failure",
         [] {
             test_runtime::CompleteEnvironment();
             test_runtime::CompleteController(E_FAIL, false);
         },
         1, 0},
        {"web view withheld",
         [] {
             test_runtime::WithholdWebView(true);
             test_runtime::CompleteEnvironment();
             test_runtime::CompleteController();
         },
         1, 0},
    };
    for (const auto& c : cases) {
        test_runtime::Reset();
        headless::ClearRecord();
        const std::string out = Run([&](CTessalyAppDlg& d) {
            c.complete();
            EXPECT_EQ(d.FindComponent<CHtmlViewComponent>(), nullptr) << c.what;
            Close(d);
        });
        EXPECT_EQ(Count(out, "Failed to create webview"), c.failedLines) << c.what;
        EXPECT_EQ(Boxes().size(), c.boxes) << c.what;
        EXPECT_EQ(test_runtime::CountCalls("Navigate"), 0u) << c.what;
        EXPECT_EQ(test_runtime::CountCalls("put_Bounds"), 0u) << c.what;
        EXPECT_EQ(test_runtime::LiveObjects(), 0) << c.what;
    }
}

TEST_F(BrowserTest, NavigationThatDoesNotStartLeavesTheEmptyBounds) {
    test_runtime::SetResult("Navigate", E_INVALIDARG);
    const std::string out = Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        EXPECT_EQ(test_runtime::CountCalls("put_Bounds"), 1u);
        EXPECT_EQ(test_runtime::Bounds().right, 0);
        driver::ReportClientSize(d.GetSafeHwnd(), 640, 480);  // the next size change lays it out
        EXPECT_EQ(test_runtime::Bounds().right, 640);
        Close(d);
    });
    EXPECT_EQ(out.find("Web Page Opened Successfully"), std::string::npos);
}

TEST_F(BrowserTest, PageMessages) {
    struct Case {
        const char* what;
        std::function<std::vector<HRESULT>()> post;
        const wchar_t* shown;  // null: no box
    };
    const Case cases[] = {
        {"hello", [] { return test_runtime::PostWebMessageString(L"hello"); },
         L"This message came from Javascript : hello"},
        {"empty", [] { return test_runtime::PostWebMessageString(L""); }, nullptr},
        {"blanks", [] { return test_runtime::PostWebMessageString(L"   "); },
         L"This message came from Javascript :    "},
        {"embedded null", [] { return test_runtime::PostWebMessageString(std::wstring(L"ab\0cd", 5)); },
         L"This message came from Javascript : ab"},
        {"leading null", [] { return test_runtime::PostWebMessageString(std::wstring(L"\0cd", 3)); },
         nullptr},
        {"markup and format", [] { return test_runtime::PostWebMessageString(L"<b>x</b> %s %n &amp;"); },
         L"This message came from Javascript : <b>x</b> %s %n &amp;"},
        {"number", [] { return test_runtime::PostWebMessageJson("42"); }, nullptr},
        {"object", [] { return test_runtime::PostWebMessageJson("{\"a\":1}"); }, nullptr},
    };
    Run([&](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        for (const auto& c : cases) {
            Boxes().clear();
            const auto results = c.post();
            ASSERT_EQ(results.size(), 1u) << c.what;
            EXPECT_EQ(results[0], S_OK) << c.what;
            if (!c.shown) {
                EXPECT_TRUE(Boxes().empty()) << c.what;
                continue;
            }
            ASSERT_EQ(Boxes().size(), 1u) << c.what;
            EXPECT_EQ(Boxes()[0].info.text, c.shown) << c.what;
            EXPECT_EQ(Boxes()[0].info.caption, L"app_tests") << c.what;
            EXPECT_EQ(Boxes()[0].info.type, static_cast<UINT>(MB_OK | MB_ICONWARNING)) << c.what;
            EXPECT_EQ(Boxes()[0].info.owner, d.GetSafeHwnd()) << c.what;
        }
        Close(d);
    });
}

// A burst of messages that show nothing: no box, every handler result S_OK, every string freed
// (the sanitizer build checks the last).
TEST_F(BrowserTest, BurstOfMessagesThatShowNothing) {
    Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        size_t failures = 0;
        for (int i = 0; i < 100000; ++i) {
            std::vector<HRESULT> results;
            switch (i % 4) {
                case 0:
                    results = test_runtime::PostWebMessageString(L"");
                    break;
                case 1:
                    results = test_runtime::PostWebMessageJson(std::to_string(i));
                    break;
                case 2:
                    results = test_runtime::PostWebMessageJson("{\"n\":" + std::to_string(i) + "}");
                    break;
                default:
                    results = test_runtime::PostWebMessageJson("null");
                    break;
            }
            if (results.size() != 1 || results[0] != S_OK) ++failures;
        }
        EXPECT_EQ(failures, 0u);
        EXPECT_TRUE(Boxes().empty());
        Close(d);
    });
    EXPECT_EQ(test_runtime::LiveObjects(), 0);
}

// While a page's box is open, further messages and size changes are handled as usual.
TEST_F(BrowserTest, MessagesAndResizesGoOnWhileABoxIsOpen) {
    int depth = 0, deepest = 0;
    Run([&](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        headless::SetMessageBoxResponder([&](HWND box, const driver::MessageBoxInfo&) {
            deepest = std::max(deepest, ++depth);
            if (depth == 1) {
                driver::ReportClientSize(d.GetSafeHwnd(), 700, 500);
                test_runtime::PostWebMessageString(L"second");
            }
            --depth;
            headless::AnswerMessageBox(box, IDOK);
        });
        test_runtime::PostWebMessageString(L"first");
        EXPECT_EQ(test_runtime::Bounds().right, 700);
        Close(d);
    });
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(BrowserTest, ZoomChangesReachTheHandlerAndChangeNothing) {
    Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        const size_t boundsCalls = test_runtime::CountCalls("put_Bounds");
        test_runtime::ClearCalls();
        const auto results = test_runtime::RaiseZoomFactorChanged(1.5);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], S_OK);
        EXPECT_EQ(test_runtime::CountCalls("get_ZoomFactor"), 1u);
        EXPECT_EQ(test_runtime::CountCalls("put_Bounds"), 0u);
        (void)boundsCalls;
        Close(d);
    });
}

// The view's size: width and height times the ratio, then the scale, in single precision.
TEST_F(BrowserTest, ViewBoundsArithmetic) {
    Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        auto* view = d.FindComponent<CHtmlViewComponent>();
        ASSERT_NE(view, nullptr);
        struct Case {
            RECT available;
            float ratio, scale;
            RECT expected;
        };
        const Case cases[] = {
            {{0, 0, 800, 600}, 1.0f, 1.0f, {0, 0, 800, 600}},
            {{10, 20, 110, 220}, 0.5f, 1.0f, {10, 20, 60, 120}},
            {{0, 0, 801, 0}, 0.5f, 1.5f, {0, 0, 600, 0}},
            {{0, 0, 1, 0}, 0.7f, 10.0f, {0, 0, 7, 0}},
            {{0, 0, 7, 0}, 0.9f, 10.0f, {0, 0, 62, 0}},
        };
        for (const auto& c : cases) {
            view->SetViewRatio(1.0f);
            view->SetViewScale(c.scale);
            view->SetViewRatio(c.ratio);
            view->SetViewBounds(c.available);
            const RECT b = test_runtime::Bounds();
            EXPECT_EQ(b.left, c.expected.left);
            EXPECT_EQ(b.top, c.expected.top);
            EXPECT_EQ(b.right, c.expected.right) << c.available.right << " x " << c.ratio << " x " << c.scale;
            EXPECT_EQ(b.bottom, c.expected.bottom);
        }
        Close(d);
    });
}

}  // namespace
