// The WebKitGTK engine's COM objects: environment = a web context, controller = a WebKitWebView in
// the parent window's client area, web view = its page side.
#pragma once

#include <WebView2.h>
#include <webkit2/webkit2.h>
#include <wrl/implements.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace webkit_engine {

using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

class Controller;

class Environment final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2Environment>,
                          engine::LiveObject {
public:
    // Takes a reference to the context.
    explicit Environment(WebKitWebContext* context);
    ~Environment() override;

    STDMETHOD(CreateCoreWebView2Controller)
    (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

    WebKitWebContext* Context() const { return context_; }

private:
    WebKitWebContext* context_;
};

// One message from the page: a string, or any other value (which has no string form here).
class WebMessageArgs final
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2WebMessageReceivedEventArgs>,
      engine::LiveObject {
public:
    explicit WebMessageArgs(std::optional<std::wstring> text) : text_(std::move(text)) {}
    STDMETHOD(TryGetWebMessageAsString)(LPWSTR* messageAsString) override;

private:
    std::optional<std::wstring> text_;
};

// The page side. It lives as long as someone holds it, but works only while its controller is
// open; the controller detaches it when it closes.
class WebView final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2>, engine::LiveObject {
public:
    explicit WebView(Controller* owner) : owner_(owner) {}

    STDMETHOD(Navigate)(LPCWSTR uri) override;
    STDMETHOD(add_WebMessageReceived)
    (ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override;

    // Queues a page's message, after those before it, for delivery from the loop.
    void QueueWebMessage(std::optional<std::wstring> text);
    void Detach();

private:
    void DeliverHeldMessages();

    Controller* owner_;
    engine::EventList<ICoreWebView2WebMessageReceivedEventHandler> messageHandlers_;
    // Messages wait here, in order: for the one delivery task that a burst of them needs, and
    // while handlers are nested as deep as they may go (a handler that shows a box runs a loop in
    // which the next message arrives, and so on).
    std::deque<std::optional<std::wstring>> heldMessages_;
    bool deliveryPosted_ = false;
    int deliveryDepth_ = 0;
};

class Controller final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, ICoreWebView2Controller>,
                         engine::LiveObject {
public:
    // Creates the view inside the window's client area; fails when the window has none.
    static HRESULT Create(Environment* environment, HWND parent, ComPtr<Controller>& controller);
    Controller(Environment* environment, HWND parent);
    ~Controller() override;

    STDMETHOD(get_IsVisible)(BOOL* isVisible) override;
    STDMETHOD(put_IsVisible)(BOOL isVisible) override;
    STDMETHOD(get_Bounds)(RECT* bounds) override;
    STDMETHOD(put_Bounds)(RECT bounds) override;
    STDMETHOD(get_ZoomFactor)(double* zoomFactor) override;
    STDMETHOD(put_ZoomFactor)(double zoomFactor) override;
    STDMETHOD(add_ZoomFactorChanged)
    (ICoreWebView2ZoomFactorChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
    STDMETHOD(remove_ZoomFactorChanged)(EventRegistrationToken token) override;
    STDMETHOD(SetBoundsAndZoomFactor)(RECT bounds, double zoomFactor) override;
    STDMETHOD(NotifyParentWindowPositionChanged)() override;
    STDMETHOD(Close)() override;
    STDMETHOD(get_CoreWebView2)(ICoreWebView2** coreWebView2) override;

    HRESULT NavigateTo(LPCWSTR uri);

    // Page-side events, from the signal handlers in page.cpp.
    void OnZoomLevelChanged();
    void OnScriptMessage(const char* payload);
    void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason);
    void OnLoadChanged(WebKitLoadEvent event);
    void OnLoadFailed() { loadFailed_ = true; }
    void OnMainResourceStarted(WebKitWebResource* resource);
    void OnMainResourceFailed(WebKitWebResource* resource, const GError* error);
    void OnViewDestroyed();
    void StepZoom(int direction);
    // Smooth scrolling: one step for each whole notch's worth of delta (negative: towards the top).
    void SmoothZoom(double delta);

private:
    HRESULT Attach();
    void WatchForAnswer();
    void StopWatchingForAnswer();
    static gboolean OnNoAnswer(gpointer data);
    void Place();
    void ForgetMainResource();
    void TearDown();
    static gboolean OnEndSignal(gpointer data);
    bool Open() const { return view_ != nullptr; }

    ComPtr<Environment> environment_;
    HWND parent_;
    WebKitWebView* view_ = nullptr;  // a full reference of ours while open
    WebKitUserContentManager* content_ = nullptr;
    ComPtr<WebView> webView_;
    engine::EventList<ICoreWebView2ZoomFactorChangedEventHandler> zoomHandlers_;
    RECT bounds_{};
    bool visible_ = true;
    std::string nonce_;  // proves a page message came through our script
    // The content process's ends that the view recovered from within the last minute.
    struct Recovery {
        std::chrono::steady_clock::time_point at;
        bool forgivable;  // a crash, which a later successful load shows the page to have got over
        bool forgiven;
    };
    std::deque<Recovery> recoveries_;
    bool loadFailed_ = false;
    WebKitWebResource* mainResource_ = nullptr;  // a reference of ours, while its load is watched
    // The engine cancelled the main resource's load; a content process that ends now was ended by
    // the engine for where the load led (a redirect to a local file), not by a crash.
    bool mainLoadCancelled_ = false;
    guint answerTimer_ = 0;  // runs while the page's server has not begun to answer
    double pendingScroll_ = 0.0;
};

// environment.cpp: the view's start-up stages, when they are being recorded (webview/stages.h).
void MarkViewStages(WebKitWebView* view);

// page.cpp: the view's script bridge, input and policy signals.
void ConnectPageSignals(Controller* controller, WebKitWebView* view, WebKitUserContentManager* content);
void InstallPageScript(WebKitUserContentManager* content, const std::string& nonce);
void ShowRecoveryFailedPage(WebKitWebView* view);
void ShowNoAnswerPage(WebKitWebView* view, const char* uri);
void ShowRefusedPage(WebKitWebView* view);
void WatchMainResource(Controller* controller, WebKitWebResource* resource);

}  // namespace webkit_engine
