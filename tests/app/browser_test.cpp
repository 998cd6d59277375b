// The dialog's browser on the test runtime: creation and its failure roads, the view component's
// layout, page messages, zoom changes and the release of every browser object.
#include <gtest/gtest.h>

#include "HtmlViewComponent.h"
#include "ModalRun.h"
#include "PrivateAccess.h"
#include "TestRuntime.h"
#include "TessalyApp.h"
#include "TessalyAppConfig.h"
#include "TessalyAppDlg.h"
#include "core.h"
#include "headless.h"

#include <glib.h>

#include <functional>
#include <string>

// The dialog's mode value and the view component's mode flag, which no operation exposes.
TESSALY_PRIVATE_MEMBER(ModeIdTag, CTessalyAppDlg, int, m_modeId);
TESSALY_PRIVATE_MEMBER(ModeFlagTag, CHtmlViewComponent, bool, m_modeFlag);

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
    static std::string Run(std::function<void(CTessalyAppDlg&)> script,
                           guint boundSeconds = modal_run::Watchdog::kSeconds) {
        testing::internal::CaptureStderr();
        {
            CTessalyAppDlg dlg;
            modal_run::AsMainWindow(
                dlg, [&dlg, script] { script(dlg); }, boundSeconds);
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
        // Default folders, and the class's defaults but for single sign-on, which the dialog sets.
        EXPECT_EQ(test_runtime::Calls(),
                  std::vector<std::string>{"CreateCoreWebView2EnvironmentWithOptions(null,null)"});
        auto options = test_runtime::LastStartOptions();
        ASSERT_TRUE(options.has_value());
        EXPECT_EQ(options->targetCompatibleBrowserVersion.value_or(L""), L"103.0.1264.42");
        EXPECT_FALSE(options->allowSingleSignOnUsingOSPrimaryAccount);
        EXPECT_EQ(options->setByHost, std::vector<std::string>{"AllowSingleSignOnUsingOSPrimaryAccount"});
        EXPECT_FALSE(options->exclusiveUserDataFolderAccess);
        EXPECT_FALSE(options->additionalBrowserArguments.has_value());
        EXPECT_FALSE(options->language.has_value());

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

// Destroying the dialog destroys its view component first (it removes its subscription and lets
// go of its own references), then releases the web view, the controller and the environment, in
// that order, without closing the controller.
TEST_F(BrowserTest, DestructionReleasesTheComponentsFirstThenTheBrowserInOrder) {
    Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        test_runtime::ClearCalls();
        test_runtime::RecordReleases(true);
        Close(d);
    });
    const std::vector<std::string> expected{
        "remove_ZoomFactorChanged(1)",
        "Release(webview)",  // the component's references
        "Release(controller)",
        "Release(webview)",  // the dialog's
        "Release(controller)",
        "~controller",  // its last reference: it lets go of the web view and the environment
        "Release(webview)",
        "~webview",
        "Release(environment)",
        "Release(environment)",
        "~environment",
    };
    EXPECT_EQ(test_runtime::Calls(), expected);
}

// Opens the dialog's release of its browser to the test.
class ReleasingDlg : public CTessalyAppDlg {
public:
    using CTessalyAppDlg::ReleaseBrowser;
};

// ReleaseBrowser closes a controller once, then releases controller, web view and environment;
// with an environment only it releases that; with nothing it calls nothing.
TEST_F(BrowserTest, ReleaseBrowserClosesOnceThenReleasesInOrder) {
    struct Case {
        const char* what;
        int completions;  // 0: nothing held, 1: the environment, 2: environment and controller
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing held", 0, {}},
        {"an environment only", 1, {"Release(environment)"}},
        {"a controller", 2, {"Close()", "Release(controller)", "Release(webview)", "Release(environment)"}},
    };
    for (const auto& c : cases) {
        test_runtime::Reset();
        ReleasingDlg dlg;
        modal_run::AsMainWindow(dlg, [&] {
            if (c.completions > 0) test_runtime::CompleteEnvironment();
            if (c.completions > 1) test_runtime::CompleteController();
            test_runtime::ClearCalls();
            test_runtime::RecordReleases(true);
            dlg.ReleaseBrowser();
            EXPECT_EQ(test_runtime::Calls(), c.expected) << c.what;
            EXPECT_EQ(dlg.GetBrowserController(), nullptr) << c.what;
            EXPECT_EQ(dlg.GetBrowserView(), nullptr) << c.what;
            test_runtime::RecordReleases(false);
            Close(dlg);
        });
    }
}

// The view component's flag is true exactly when the dialog's mode value is 195.
TEST_F(BrowserTest, ModeValue195GivesTheViewComponentItsFlag) {
    for (const auto& [modeId, flag] : {std::pair{0, false}, std::pair{195, true}, std::pair{196, false}}) {
        test_runtime::Reset();
        Run([&](CTessalyAppDlg& d) {
            d.*Reach(private_access::ModeIdTag{}) = modeId;
            test_runtime::CompleteEnvironment();
            test_runtime::CompleteController();
            if (auto* view = d.FindComponent<CHtmlViewComponent>()) {
                EXPECT_EQ(view->*Reach(private_access::ModeFlagTag{}), flag) << modeId;
            } else {
                ADD_FAILURE() << "no view component";
            }
            Close(d);
        });
    }
}

// Components for the list's lookup: one of another kind, and view components of a derived class
// that carry a number.
struct OtherComponent : CHtmlComponentBase {};
struct NumberedView : CHtmlViewComponent {
    NumberedView(CTessalyAppDlg* host, int n) : CHtmlViewComponent(host, nullptr, false), number(n) {}
    int number;
};

// FindComponent returns the first component of the type or of a type derived from it, and skips
// the others; layout addresses that first view component only.
TEST_F(BrowserTest, FindComponentReturnsTheFirstMatchByRunTimeType) {
    Run([](CTessalyAppDlg& d) {
        test_runtime::CompleteEnvironment();
        test_runtime::CompleteController();
        {
            CTessalyAppDlg list;  // no window: only its component list is used
            EXPECT_EQ(list.FindComponent<CHtmlComponentBase>(), nullptr);
            list.AddComponent<OtherComponent>();
            EXPECT_EQ(list.FindComponent<CHtmlViewComponent>(), nullptr);
            list.AddComponent<NumberedView>(&d, 1);
            list.AddComponent<CHtmlViewComponent>(&d, nullptr, false);
            list.AddComponent<NumberedView>(&d, 2);
            auto* numbered = list.FindComponent<NumberedView>();
            EXPECT_TRUE(numbered != nullptr && numbered->number == 1) << "the first of two";
            EXPECT_EQ(list.FindComponent<CHtmlViewComponent>(), numbered) << "a derived class matches";
            EXPECT_EQ(list.FindComponent<CHtmlComponentBase>(), list.FindComponent<OtherComponent>());
        }

        // A second view component on the dialog is appended: layout keeps to the first.
        auto* first = d.FindComponent<CHtmlViewComponent>();
        ASSERT_NE(first, nullptr);
        first->SetViewRatio(0.5f);
        d.AddComponent<CHtmlViewComponent>(&d, nullptr, false);
        EXPECT_EQ(d.FindComponent<CHtmlViewComponent>(), first);
        test_runtime::ClearCalls();
        driver::ReportClientSize(d.GetSafeHwnd(), 800, 600);
        EXPECT_EQ(test_runtime::Calls(), std::vector<std::string>{"put_Bounds(0,0,400,300)"});
        Close(d);
    });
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

// Only S_OK counts as a navigation started: a failure or another success code gets no line and
// no layout.
TEST_F(BrowserTest, NavigationThatDoesNotStartLeavesTheEmptyBounds) {
    for (HRESULT navigate : {E_INVALIDARG, S_FALSE}) {
        test_runtime::Reset();
        test_runtime::SetResult("Navigate", navigate);
        const std::string out = Run([&](CTessalyAppDlg& d) {
            test_runtime::CompleteEnvironment();
            test_runtime::CompleteController();
            EXPECT_EQ(test_runtime::CountCalls("put_Bounds"), 1u) << std::hex << navigate;
            EXPECT_EQ(test_runtime::Bounds().right, 0) << std::hex << navigate;
            driver::ReportClientSize(d.GetSafeHwnd(), 640, 480);  // the next size change lays it out
            EXPECT_EQ(test_runtime::Bounds().right, 640);
            Close(d);
        });
        EXPECT_EQ(out.find("Web Page Opened Successfully"), std::string::npos) << std::hex << navigate;
    }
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
        {"null", [] { return test_runtime::PostWebMessageJson("null"); }, nullptr},
        {"a string as JSON", [] { return test_runtime::PostWebMessageJson("\"a \\u00e9\""); },
         L"This message came from Javascript : a \u00e9"},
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
    Run(
        [](CTessalyAppDlg& d) {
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
        },
        60);  // a hundred thousand messages take seconds under the sanitizers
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
        test_runtime::ClearCalls();
        const auto results = test_runtime::RaiseZoomFactorChanged(1.5);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], S_OK);
        EXPECT_EQ(test_runtime::CountCalls("get_ZoomFactor"), 1u);
        EXPECT_EQ(test_runtime::CountCalls("put_Bounds"), 0u);

        // A component removes the subscription it made, by the token it was given, and no other.
        {
            CHtmlViewComponent second(&d, nullptr, false);
            EXPECT_EQ(test_runtime::ZoomHandlers(), 2u);
            test_runtime::ClearCalls();
        }
        EXPECT_EQ(test_runtime::Calls(), std::vector<std::string>{"remove_ZoomFactorChanged(2)"});
        EXPECT_EQ(test_runtime::ZoomHandlers(), 1u);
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
