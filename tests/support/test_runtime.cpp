// The test runtime's engine: COM objects that record every call and complete nothing on their
// own, plus the API of TestRuntime.h that scripts them.
#include "TestRuntime.h"

#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>
#include <wrl/implements.h>

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>

#include "engine/engine.h"
#include "engine/strings.h"
#include "text/utf.h"

namespace test_runtime {

namespace {

using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

struct Environment;
struct Controller;
struct WebView;

struct PendingController {
    ComPtr<Environment> environment;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
};

struct State {
    std::vector<std::string> calls;
    std::map<std::string, HRESULT, std::less<>> results;
    HRESULT failStart = S_OK;
    std::optional<StartOptions> lastOptions;
    std::deque<ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>> pendingEnvironments;
    std::deque<PendingController> pendingControllers;
    HWND lastParent = nullptr;
    bool withholdWebView = false;
    bool recordReleases = false;
    std::vector<Controller*> controllers;  // alive, oldest first
    std::vector<WebView*> webViews;        // alive
};

State& Runtime() {
    static State state;
    return state;
}

void Record(std::string line) {
    Runtime().calls.push_back(std::move(line));
}

// The lookup takes a string_view directly because the results map uses the transparent std::less<>
// comparator, so no temporary std::string is built; an unscripted method yields nullopt.
std::optional<HRESULT> Scripted(std::string_view method) {
    const auto& results = Runtime().results;
    const auto it = results.find(method);
    return it != results.end() ? std::optional<HRESULT>(it->second) : std::nullopt;
}

// Renders a wide argument for the call log: a null pointer is written "null", and text that the
// engine cannot convert to UTF-8 is written "<not UTF-8>" instead of failing the call.
std::string Text(LPCWSTR text) {
    if (text == nullptr) return "null";
    return engine::Utf8FromWide(text).value_or("<not UTF-8>");
}

std::string Format(const RECT& r) {
    std::ostringstream out;
    out << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
    return out.str();
}

std::string Format(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each Release of the environment, controller or web view, and each one's destruction, while
// asked for: "Release(controller)", "~controller".
void Released(const char* name) {
    if (Runtime().recordReleases) Record(std::string("Release(") + name + ")");
}
void Destroyed(const char* name) {
    if (Runtime().recordReleases) Record(std::string("~") + name);
}

// The common shape of a scripted method: record, then a scripted failure, then the closed state,
// then the work itself.
template <typename Work>
HRESULT Run(bool closed, const char* method, const std::string& arguments, Work&& work) {
    // The call is logged before anything else, so a call that then fails, whether scripted or
    // because the object is closed, still appears in Calls and CountCalls.
    Record(std::string(method) + "(" + arguments + ")");
    return engine::Guard([&]() -> HRESULT {
        // Order of outcomes: a scripted failure wins even on a closed object; a closed object
        // returns a scripted success code or engine::kClosed without doing the work; otherwise the
        // work runs, and a scripted success code replaces the work's success. For example,
        // SetResult("put_Bounds", S_FALSE) stores the bounds and returns S_FALSE, while E_FAIL
        // returns E_FAIL with the bounds unchanged. A failure from the work itself is never
        // replaced.
        const auto scripted = Scripted(method);
        if (scripted && FAILED(*scripted)) return *scripted;
        if (closed) return scripted ? *scripted : engine::kClosed;
        const HRESULT hr = work();
        return scripted && SUCCEEDED(hr) ? *scripted : hr;
    });
}

struct Environment final : RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2Environment>,
                           engine::LiveObject {
    ~Environment() override { Destroyed("environment"); }
    STDMETHOD_(ULONG, Release)() override {
        Released("environment");
        return RuntimeClass::Release();
    }
    STDMETHOD(CreateCoreWebView2Controller)
    (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // An environment is never closed, so it passes false. The request is only queued, and the
        // host's handler runs later from CompleteController.
        return Run(false, "CreateCoreWebView2Controller", "", [&]() -> HRESULT {
            if (handler == nullptr) return E_POINTER;
            Runtime().lastParent = parentWindow;
            // The pending entry holds a reference to this environment, so the environment stays
            // alive until the request is completed or Reset drops the queue; lastParent is set
            // only once the handler is known to be non-null.
            Runtime().pendingControllers.push_back({ComPtr<Environment>(this), handler});
            return S_OK;
        });
    }
};

// One page message: a string, or a value in JSON form, which has a string form only when it is
// a JSON string, as with the real engine.
struct WebMessageArgs final
    : RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2WebMessageReceivedEventArgs>,
      engine::LiveObject {
    // The argument type selects the kind of message: a std::wstring sets text, while a std::string
    // leaves text empty and keeps the JSON form.
    explicit WebMessageArgs(std::wstring message) : text(std::move(message)) {}
    explicit WebMessageArgs(std::string value) : json(std::move(value)) {}
    STDMETHOD(TryGetWebMessageAsString)(LPWSTR* messageAsString) override {
        return Run(false, "TryGetWebMessageAsString", "", [&]() -> HRESULT {
            if (messageAsString == nullptr) return E_POINTER;
            *messageAsString = nullptr;
            std::wstring message;
            if (text) {
                message = *text;
            } else if (auto units = engine::ParseJsonString(json)) {
                message = text::FromUtf16(*units);
            } else {
                return E_INVALIDARG;
            }
            *messageAsString = engine::TaskAllocString(message);
            // A null allocation is reported as E_OUTOFMEMORY; on success the caller receives a
            // newly allocated string.
            return *messageAsString != nullptr ? S_OK : E_OUTOFMEMORY;
        });
    }
    std::optional<std::wstring> text;
    std::string json;
};

struct WebView final : RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2>, engine::LiveObject {
    // Each web view registers itself for the whole of its life, so HeldHandlers can count the
    // message handlers of every live web view, not only the newest.
    WebView() { Runtime().webViews.push_back(this); }
    ~WebView() override {
        Destroyed("webview");
        std::erase(Runtime().webViews, this);
    }
    STDMETHOD_(ULONG, Release)() override {
        Released("webview");
        return RuntimeClass::Release();
    }

    STDMETHOD(Navigate)(LPCWSTR uri) override {
        // After Close, open is false and Navigate returns the closed result; the argument is
        // logged even then.
        return Run(!open, "Navigate", Text(uri), [&]() -> HRESULT {
            const std::string text = uri != nullptr ? Text(uri) : "";
            const size_t colon = text.find(':');
            if (colon == std::string::npos || colon == 0 || text.find_first_of("/?#") < colon)
                return E_INVALIDARG;
            lastNavigation = uri;
            return S_OK;
        });
    }
    STDMETHOD(add_WebMessageReceived)
    (ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override {
        return Run(!open, "add_WebMessageReceived", "", [&] { return messageHandlers.Add(handler, token); });
    }
    // Closes the web view for its controller, through Controller::Close or the controller's
    // destruction: later calls return the closed result and its message handlers are released.
    // This step is not logged.
    void Close() {
        open = false;
        messageHandlers.Clear();
    }

    bool open = true;
    std::wstring lastNavigation;
    engine::EventList<ICoreWebView2WebMessageReceivedEventHandler> messageHandlers;
};

struct Controller final : RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2Controller>,
                          engine::LiveObject {
    // Each controller creates its own web view and keeps its environment alive through the
    // reference, so the environment is destroyed no earlier than its last controller.
    explicit Controller(Environment* owner) : environment(owner), webView(Make<WebView>()) {
        Runtime().controllers.push_back(this);
    }
    ~Controller() override {
        Destroyed("controller");
        std::erase(Runtime().controllers, this);
        // Closing here means a web view that the host still references after the controller is
        // gone reports itself closed instead of working on.
        if (webView) webView->Close();
    }
    STDMETHOD_(ULONG, Release)() override {
        Released("controller");
        return RuntimeClass::Release();
    }

    STDMETHOD(get_IsVisible)(BOOL* isVisible) override {
        return Run(closed, "get_IsVisible", "", [&]() -> HRESULT {
            if (isVisible == nullptr) return E_POINTER;
            *isVisible = visible ? TRUE : FALSE;
            return S_OK;
        });
    }
    STDMETHOD(put_IsVisible)(BOOL isVisible) override {
        // The log writes the flag as "1" or "0", and any nonzero BOOL counts as visible.
        return Run(closed, "put_IsVisible", isVisible ? "1" : "0", [&] {
            visible = isVisible != FALSE;
            return S_OK;
        });
    }
    STDMETHOD(get_Bounds)(RECT* out) override {
        return Run(closed, "get_Bounds", "", [&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = bounds;
            return S_OK;
        });
    }
    STDMETHOD(put_Bounds)(RECT value) override {
        return Run(closed, "put_Bounds", Format(value), [&] {
            bounds = value;
            return S_OK;
        });
    }
    STDMETHOD(get_ZoomFactor)(double* out) override {
        return Run(closed, "get_ZoomFactor", "", [&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = zoomFactor;
            return S_OK;
        });
    }
    STDMETHOD(put_ZoomFactor)(double value) override {
        return Run(closed, "put_ZoomFactor", Format(value), [&] {
            zoomFactor = value;
            return S_OK;
        });
    }
    STDMETHOD(add_ZoomFactorChanged)
    (ICoreWebView2ZoomFactorChangedEventHandler* handler, EventRegistrationToken* token) override {
        return Run(closed, "add_ZoomFactorChanged", "", [&] { return zoomHandlers.Add(handler, token); });
    }
    STDMETHOD(remove_ZoomFactorChanged)(EventRegistrationToken token) override {
        return Run(closed, "remove_ZoomFactorChanged", std::to_string(token.value),
                   [&] { return zoomHandlers.Remove(token); });
    }
    STDMETHOD(SetBoundsAndZoomFactor)(RECT value, double zoom) override {
        return Run(closed, "SetBoundsAndZoomFactor", Format(value) + "," + Format(zoom), [&] {
            bounds = value;
            zoomFactor = zoom;
            return S_OK;
        });
    }
    STDMETHOD(NotifyParentWindowPositionChanged)() override {
        return Run(closed, "NotifyParentWindowPositionChanged", "", [] { return S_OK; });
    }
    // Closing is one-way: a second Close returns the closed result, and the zoom handlers are
    // dropped at once, so ZoomHandlers reads zero afterwards.
    STDMETHOD(Close)() override {
        return Run(closed, "Close", "", [&] {
            closed = true;
            zoomHandlers.Clear();
            webView->Close();
            return S_OK;
        });
    }
    STDMETHOD(get_CoreWebView2)(ICoreWebView2** out) override {
        return Run(closed, "get_CoreWebView2", "", [&]() -> HRESULT {
            // The out value is cleared first, so a withheld web view gives success together with
            // null; otherwise CopyTo hands out a new reference.
            if (out == nullptr) return E_POINTER;
            *out = nullptr;
            if (Runtime().withholdWebView) return S_OK;
            return webView.CopyTo(out);
        });
    }

    ComPtr<Environment> environment;
    ComPtr<WebView> webView;
    engine::EventList<ICoreWebView2ZoomFactorChangedEventHandler> zoomHandlers;
    // Until the host sets them, the bounds are all zero, the zoom is 1.0 and the controller is
    // visible.
    RECT bounds{};
    double zoomFactor = 1.0;
    bool visible = true;
    bool closed = false;
};

// The newest controller is the last one still alive; if it is destroyed, the one before it becomes
// the newest again.
Controller* Newest() {
    return Runtime().controllers.empty() ? nullptr : Runtime().controllers.back();
}

// Reads one string option through a getter given as a member pointer. A failed or null result
// counts as absent. The text is copied before the string is freed through the host's TaskFree,
// which is why the start function sets the host first.
std::optional<std::wstring> ReadOption(
    ICoreWebView2EnvironmentOptions* options,
    HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
    LPWSTR value = nullptr;
    if (FAILED((options->*getter)(&value)) || value == nullptr) return std::nullopt;
    std::wstring text(value);
    engine::Host().TaskFree(value);
    return text;
}

template <typename Message>
std::vector<HRESULT> PostWebMessage(Message message) {
    Controller* controller = Newest();
    // No controller, or a closed web view, delivers nothing and returns an empty list of results.
    if (controller == nullptr || !controller->webView->open) return {};
    // A local reference keeps the web view alive while handlers run, in case a handler releases
    // the controller.
    ComPtr<WebView> webView = controller->webView;
    auto args = Make<WebMessageArgs>(std::move(message));
    return webView->messageHandlers.Raise(static_cast<ICoreWebView2*>(webView.Get()), args.Get());
}

}  // namespace

// Returns a copy, so later calls or ClearCalls do not change a list that a test already holds.
std::vector<std::string> Calls() {
    return Runtime().calls;
}

size_t CountCalls(std::string_view prefix) {
    const auto& calls = Runtime().calls;
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.starts_with(prefix); });
}

void ClearCalls() {
    Runtime().calls.clear();
}

void Reset() {
    State& state = Runtime();
    // Taken out before release: a handler's destructor may call back into the runtime.
    auto environments = std::move(state.pendingEnvironments);
    // Moving the queues into locals empties the state first; the handlers are released only when
    // these locals go out of scope, after the state is consistent. Live controllers and web views
    // are not touched here, since they leave the lists only through their destructors.
    auto controllers = std::move(state.pendingControllers);
    state.pendingEnvironments.clear();
    state.pendingControllers.clear();
    state.calls.clear();
    state.results.clear();
    state.failStart = S_OK;
    state.lastOptions.reset();
    state.lastParent = nullptr;
    state.withholdWebView = false;
    state.recordReleases = false;
}

std::optional<StartOptions> LastStartOptions() {
    return Runtime().lastOptions;
}
void FailStart(HRESULT result) {
    Runtime().failStart = result;
}
size_t PendingEnvironments() {
    return Runtime().pendingEnvironments.size();
}
size_t PendingControllers() {
    return Runtime().pendingControllers.size();
}
HWND LastControllerParent() {
    return Runtime().lastParent;
}
void RecordReleases(bool record) {
    Runtime().recordReleases = record;
}
void WithholdWebView(bool withhold) {
    Runtime().withholdWebView = withhold;
}
void SetResult(std::string_view method, HRESULT result) {
    Runtime().results[std::string(method)] = result;
}
void ClearResults() {
    Runtime().results.clear();
}

bool CompleteEnvironment(HRESULT result, bool withObject) {
    auto& pending = Runtime().pendingEnvironments;
    if (pending.empty()) return false;
    // The request leaves the queue before the handler runs, so a handler that starts another
    // creation, or calls PendingEnvironments, sees the queue without this request.
    auto handler = std::move(pending.front());
    pending.pop_front();
    ComPtr<Environment> environment;
    // The new environment is held only by this local reference; unless the handler keeps a
    // reference of its own, the environment is destroyed when the function returns. With
    // withObject false, the handler receives null.
    if (withObject) environment = Make<Environment>();
    handler->Invoke(result, environment.Get());
    return true;
}

bool CompleteController(HRESULT result, bool withObject) {
    auto& pending = Runtime().pendingControllers;
    if (pending.empty()) return false;
    PendingController request = std::move(pending.front());
    pending.pop_front();
    ComPtr<Controller> controller;
    // The controller is built on the environment that created the request, which the pending entry
    // has kept alive until now.
    if (withObject) controller = Make<Controller>(request.environment.Get());
    request.handler->Invoke(result, controller.Get());
    return true;
}

bool HasController() {
    return Newest() != nullptr;
}
bool ControllerClosed() {
    return Newest() != nullptr && Newest()->closed;
}
RECT Bounds() {
    return Newest() != nullptr ? Newest()->bounds : RECT{};
}
double ZoomFactor() {
    // 0.0 stands for "no controller", distinct from a new controller's 1.0.
    return Newest() != nullptr ? Newest()->zoomFactor : 0.0;
}
bool IsVisible() {
    return Newest() != nullptr && Newest()->visible;
}
std::wstring LastNavigation() {
    return Newest() != nullptr ? Newest()->webView->lastNavigation : std::wstring();
}
size_t ZoomHandlers() {
    return Newest() != nullptr ? Newest()->zoomHandlers.Size() : 0;
}
size_t WebMessageHandlers() {
    return Newest() != nullptr ? Newest()->webView->messageHandlers.Size() : 0;
}

std::vector<HRESULT> RaiseZoomFactorChanged(double zoomFactor) {
    Controller* controller = Newest();
    if (controller == nullptr || controller->closed) return {};
    ComPtr<Controller> keep(controller);
    // The new factor is stored before the handlers run, so a handler that calls get_ZoomFactor
    // reads the new value; the handlers receive null event arguments.
    keep->zoomFactor = zoomFactor;
    return keep->zoomHandlers.Raise(static_cast<ICoreWebView2Controller*>(keep.Get()), nullptr);
}

std::vector<HRESULT> PostWebMessageString(std::wstring_view message) {
    return PostWebMessage(std::wstring(message));
}
std::vector<HRESULT> PostWebMessageJson(std::string_view json) {
    return PostWebMessage(std::string(json));
}

long LiveObjects() {
    return engine::LiveObjects();
}

long HeldHandlers() {
    const State& state = Runtime();
    // Each pending creation holds one handler, and every live controller and web view adds its
    // registered handlers, including those of controllers older than the newest.
    long held = static_cast<long>(state.pendingEnvironments.size() + state.pendingControllers.size());
    for (const Controller* controller : state.controllers)
        held += static_cast<long>(controller->zoomHandlers.Size());
    for (const WebView* webView : state.webViews) held += static_cast<long>(webView->messageHandlers.Size());
    return held;
}

}  // namespace test_runtime

// Starts an environment of the test runtime; it waits for test_runtime::CompleteEnvironment.
extern "C" __attribute__((visibility("default"))) HRESULT TessalyWebViewCreateEnvironment(
    const TessalyWebViewHost* host, PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace test_runtime;
    // The host is set first because ReadOption frees option strings through it.
    engine::SetHost(host);
    Record("CreateCoreWebView2EnvironmentWithOptions(" + Text(browserExecutableFolder) + "," +
           Text(userDataFolder) + ")");
    return engine::Guard([&]() -> HRESULT {
        State& state = Runtime();
        // Options are read before the failStart check, so LastStartOptions describes even a start
        // that fails; a start without options clears what an earlier start left.
        if (options != nullptr) {
            StartOptions read;
            read.additionalBrowserArguments =
                ReadOption(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
            read.language = ReadOption(options, &ICoreWebView2EnvironmentOptions::get_Language);
            read.targetCompatibleBrowserVersion =
                ReadOption(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
            // The result of this getter is not checked: if it fails, the value keeps its FALSE
            // default.
            options->get_AllowSingleSignOnUsingOSPrimaryAccount(&read.allowSingleSignOnUsingOSPrimaryAccount);
            ComPtr<ICoreWebView2EnvironmentOptions2> options2;
            // The second options interface is optional; an options object without it leaves
            // exclusiveUserDataFolderAccess FALSE.
            if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2,
                                                  reinterpret_cast<void**>(options2.GetAddressOf())))) {
                options2->get_ExclusiveUserDataFolderAccess(&read.exclusiveUserDataFolderAccess);
            }
            // Only the ready-made options class reports which options the host set. Walking this
            // array in order gives setByHost the order of StartOptions, whatever the bit values
            // are.
            if (auto* own = dynamic_cast<CoreWebView2EnvironmentOptionsBaseClass*>(options)) {
                using Class = CoreWebView2EnvironmentOptionsBaseClass;
                const std::pair<unsigned, const char*> names[] = {
                    {Class::kAdditionalBrowserArguments, "AdditionalBrowserArguments"},
                    {Class::kLanguage, "Language"},
                    {Class::kTargetCompatibleBrowserVersion, "TargetCompatibleBrowserVersion"},
                    {Class::kAllowSingleSignOnUsingOSPrimaryAccount,
                     "AllowSingleSignOnUsingOSPrimaryAccount"},
                    {Class::kExclusiveUserDataFolderAccess, "ExclusiveUserDataFolderAccess"},
                };
                for (const auto& [bit, name] : names)
                    if (own->OptionsSet() & bit) read.setByHost.emplace_back(name);
            }
            state.lastOptions = read;
        } else {
            state.lastOptions.reset();
        }
        // A forced failure is returned before the handler is checked, so a null handler with
        // FailStart set yields the forced result rather than E_POINTER.
        if (FAILED(state.failStart)) return state.failStart;
        if (handler == nullptr) return E_POINTER;
        // Queueing takes a reference to the handler, which stays held until CompleteEnvironment or
        // Reset.
        state.pendingEnvironments.emplace_back(handler);
        return S_OK;
    });
}
