// The test runtime as the loader reaches it: one shared instance, scripted completions, and no
// reference left behind by a whole start and close.
#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>
#include <gtest/gtest.h>
#include <wrl.h>

#include "TestRuntime.h"
#include "webview/host.h"

using Microsoft::WRL::Callback;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;

// Tests that drive the test runtime through the public `CreateCoreWebView2EnvironmentWithOptions`
// entry and check its state through `test_runtime` queries. Every creation stays pending until the
// test calls `CompleteEnvironment`, and then `CompleteController`, so a test sets its scripting
// first, then starts a creation, completes it, and then inspects what was recorded. `Alive` is
// captured by value in handler lambdas to show that the runtime releases every handler it held.
// The fixture resets the shared runtime before and after each test, because its state outlives a
// single test.
extern "C" HRESULT TessalyWebViewCreateEnvironment(
    const TessalyWebViewHost*, PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

namespace {

// A parent handle that is only compared by identity, through `LastControllerParent`.
const HWND kParent = reinterpret_cast<HWND>(0x1234);

// Counts the host-side handler objects alive, as a dialog's callbacks would be.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    // Copies count too, because `Callback` and nested lambda captures copy the captured `Alive`.
    // Without this, the destructors would drive `count` below zero.
    Alive(const Alive&) { ++count; }
    ~Alive() { --count; }
};

class TestRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { test_runtime::Reset(); }
    void TearDown() override { test_runtime::Reset(); }
};

TEST_F(TestRuntimeTest, LoaderFindsTheInstanceThisExecutableLinks) {
    auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT, ICoreWebView2Environment*) { return S_OK; });
    // The creation only queues here. No handler runs until `CompleteEnvironment`.
    ASSERT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler.Get()), S_OK);
    // The creation waits in the linked instance's state: the loader did not load a second copy.
    EXPECT_EQ(test_runtime::PendingEnvironments(), 1u);
    // `GetModuleHandleW` only finds a module that is already loaded; it does not load one.
    HMODULE module = GetModuleHandleW(L"TessalyWebView.dll");
    ASSERT_NE(module, nullptr);
    // The export that the loader resolves must be this executable's own function, so the loader
    // and the test share one runtime state.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, TESSALY_WEBVIEW_ENTRY_POINT)),
              reinterpret_cast<void*>(&TessalyWebViewCreateEnvironment));
}

TEST_F(TestRuntimeTest, FailedStartNeverCallsTheHandler) {
    int calls = 0;
    {
        auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [&calls, alive = Alive()](HRESULT, ICoreWebView2Environment*) { return ++calls, S_OK; });
        // This scripts the next start to fail synchronously with this code.
        test_runtime::FailStart(E_ACCESSDENIED);
        EXPECT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler.Get()),
                  E_ACCESSDENIED);
    }
    // The failed start queued nothing, and it released the handler when the scope closed, so
    // `Alive::count` is back to zero.
    EXPECT_EQ(test_runtime::PendingEnvironments(), 0u);
    EXPECT_FALSE(test_runtime::CompleteEnvironment());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Alive::count, 0);
}

TEST_F(TestRuntimeTest, WholeStartAndCloseLeavesNoReference) {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webView;
    std::vector<std::wstring> messages;
    int zoomEvents = 0;
    EventRegistrationToken zoomToken{};
    {
        // These are options whose only explicit setting is sign-on. The other recorded fields come
        // from the options object's defaults.
        auto options = Make<CoreWebView2EnvironmentOptionsBaseClass>();
        options->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE);
        auto onController = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [&, alive = Alive()](HRESULT hr, ICoreWebView2Controller* created) -> HRESULT {
                // A failed or empty controller completion leaves the test's pointers null, and the
                // assertion after `CompleteController` catches that.
                if (hr != S_OK || created == nullptr) return S_OK;
                controller = created;
                controller->get_CoreWebView2(&webView);
                EventRegistrationToken token{};
                webView->add_WebMessageReceived(
                    Callback<ICoreWebView2WebMessageReceivedEventHandler>(
                        [&, alive = Alive()](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                            LPWSTR text = nullptr;
                            if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) messages.emplace_back(text);
                            CoTaskMemFree(text);
                            return S_OK;
                        })
                        .Get(),
                    &token);
                controller->add_ZoomFactorChanged(
                    Callback<ICoreWebView2ZoomFactorChangedEventHandler>([&, alive = Alive()](
                                                                             ICoreWebView2Controller* sender,
                                                                             IUnknown*) {
                        double zoom = 0;
                        sender->get_ZoomFactor(&zoom);
                        return ++zoomEvents, S_OK;
                    }).Get(),
                    &zoomToken);
                webView->Navigate(L"https://example.org/");
                controller->put_Bounds({0, 0, 800, 600});
                return S_OK;
            });
        auto onEnvironment = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [&, onController, alive = Alive()](HRESULT, ICoreWebView2Environment* created) -> HRESULT {
                if (created == nullptr) return S_OK;
                environment = created;
                return environment->CreateCoreWebView2Controller(kParent, onController.Get());
            });
        ASSERT_EQ(
            CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, options.Get(), onEnvironment.Get()),
            S_OK);
    }
    // These are the options as captured at start. The options object itself has already been
    // released with its scope.
    const auto options = test_runtime::LastStartOptions();
    ASSERT_TRUE(options.has_value());
    // The test never sets this value, so the expected string is the options object's own default.
    EXPECT_EQ(options->targetCompatibleBrowserVersion, std::wstring(L"103.0.1264.42"));
    EXPECT_FALSE(options->additionalBrowserArguments.has_value());
    EXPECT_EQ(options->allowSingleSignOnUsingOSPrimaryAccount, FALSE);

    // Completing the environment runs `onEnvironment`, which queues a controller creation against
    // `kParent`.
    ASSERT_TRUE(test_runtime::CompleteEnvironment());
    EXPECT_EQ(test_runtime::LastControllerParent(), kParent);
    ASSERT_TRUE(test_runtime::CompleteController());
    ASSERT_TRUE(controller && webView);
    EXPECT_EQ(test_runtime::LastNavigation(), L"https://example.org/");
    EXPECT_EQ(test_runtime::CountCalls("put_Bounds(0,0,800,600)"), 1u);

    // The string holds three characters with an embedded null. Each post returns one result per
    // handler it reached, and one handler is registered.
    EXPECT_EQ(test_runtime::PostWebMessageString(std::wstring(L"a\0b", 3)), std::vector<HRESULT>{S_OK});
    EXPECT_EQ(test_runtime::PostWebMessageJson("42"), std::vector<HRESULT>{S_OK});
    EXPECT_EQ(test_runtime::RaiseZoomFactorChanged(1.5), std::vector<HRESULT>{S_OK});
    // The JSON post added nothing, so `TryGetWebMessageAsString` failed for it and the handler
    // skipped the append.
    EXPECT_EQ(messages, std::vector<std::wstring>{L"a"});  // the host's copy ends at the null
    EXPECT_EQ(zoomEvents, 1);

    // The zoom handler is removed before `Close`, so `HeldHandlers` can reach zero.
    controller->remove_ZoomFactorChanged(zoomToken);
    EXPECT_EQ(controller->Close(), S_OK);
    // A closed controller rejects further calls with this invalid-state error.
    EXPECT_EQ(controller->put_Bounds({0, 0, 1, 1}), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    // Every test-held reference must be dropped before `LiveObjects` is checked. Any pointer still
    // set here would keep its object counted.
    webView = nullptr;
    controller = nullptr;
    environment = nullptr;
    EXPECT_EQ(test_runtime::LiveObjects(), 0);
    EXPECT_EQ(test_runtime::HeldHandlers(), 0);
    EXPECT_EQ(Alive::count, 0);
}

TEST_F(TestRuntimeTest, ScriptedResultsAndWithheldObjects) {
    ComPtr<ICoreWebView2Controller> controller;
    auto onController = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Controller* created) {
            EXPECT_EQ(hr, S_FALSE);
            controller = created;
            return S_OK;
        });
    HRESULT environmentResult = S_OK;
    bool delivered = true;
    ComPtr<ICoreWebView2Environment> environment;
    auto onEnvironment = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Environment* created) {
            environmentResult = hr, delivered = created != nullptr, environment = created;
            return S_OK;
        });
    ASSERT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment.Get()), S_OK);
    // This completes with `E_FAIL`, and `false` withholds the environment object, so the handler
    // receives null.
    ASSERT_TRUE(test_runtime::CompleteEnvironment(E_FAIL, false));
    EXPECT_EQ(environmentResult, E_FAIL);
    EXPECT_FALSE(delivered);

    // A second start is accepted, which shows that the failed completion cleared the pending
    // creation.
    ASSERT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, onEnvironment.Get()), S_OK);
    ASSERT_TRUE(test_runtime::CompleteEnvironment());
    ASSERT_TRUE(environment);
    ASSERT_EQ(environment->CreateCoreWebView2Controller(kParent, onController.Get()), S_OK);
    // A success code other than `S_OK` still delivers the controller. The handler asserts that it
    // sees `S_FALSE`.
    ASSERT_TRUE(test_runtime::CompleteController(S_FALSE));
    ASSERT_TRUE(controller);

    // While withholding is on, `get_CoreWebView2` yields no web view.
    test_runtime::WithholdWebView(true);
    ComPtr<ICoreWebView2> webView;
    controller->get_CoreWebView2(&webView);
    EXPECT_FALSE(webView);
    test_runtime::WithholdWebView(false);
    ASSERT_EQ(controller->get_CoreWebView2(&webView), S_OK);

    // A scripted result overrides the call, and the navigation is then not recorded.
    test_runtime::SetResult("Navigate", E_ABORT);
    EXPECT_EQ(webView->Navigate(L"https://example.org/"), E_ABORT);
    EXPECT_EQ(test_runtime::LastNavigation(), L"");
    test_runtime::ClearResults();
    // Once results are cleared, the runtime checks the URI itself and rejects one that has no
    // scheme.
    EXPECT_EQ(webView->Navigate(L"example.org"), E_INVALIDARG);
    RECT untouched{7, 7, 7, 7};
    test_runtime::SetResult("get_Bounds", E_FAIL);
    // A scripted failure leaves the out parameter as the caller set it.
    EXPECT_EQ(controller->get_Bounds(&untouched), E_FAIL);
    EXPECT_EQ(untouched.left, 7);
    // The prefix match counts both `Navigate` calls, including the two that failed.
    EXPECT_EQ(test_runtime::CountCalls("Navigate("), 2u);
}

}  // namespace
