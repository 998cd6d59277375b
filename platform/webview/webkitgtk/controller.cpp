// The controller: a WebKitWebView placed in the parent window's client area by the host.
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <vector>

#include "engine/strings.h"
#include "text/utf.h"
#include "engine/zoom.h"
#include "webview/stages.h"
#include "webkit_engine.h"

namespace webkit_engine {

namespace {

// Ends of the content process recovered by reloading within one minute before the view gives up
// and shows an error page: ends that no successful load has followed since (a page that cannot load
// without ending its process, or one that ran out of memory and will again), and all ends together
// (a page that ends its process right after each load). A page that loads and is later killed from
// outside comes back every time.
constexpr size_t kUnforgivenRecoveriesPerMinute = 3;
constexpr size_t kRecoveriesPerMinute = 30;

// How long a page's server may take to begin its answer. WebKit sets no limit of its own, so a
// server that accepts the connection and never answers would leave the view empty for ever.
constexpr guint kAnswerTimeoutSeconds = 30;

// The open controllers, whose content processes a SIGTERM ends along with the program.
std::vector<Controller*>& OpenControllers() {
    static std::vector<Controller*> open;
    return open;
}

}  // namespace

// A content process busy in a page's script notices late that the program has gone, and lives on
// for seconds. On SIGTERM the views' processes are ended first; the program then ends by the
// signal as it would have.
gboolean Controller::OnEndSignal(gpointer) {
    for (Controller* controller : OpenControllers()) webkit_web_view_terminate_web_process(controller->view_);
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
    return G_SOURCE_REMOVE;
}

HRESULT Controller::Create(Environment* environment, HWND parent, ComPtr<Controller>& controller) {
    if (!engine::Host().IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    auto made = Microsoft::WRL::Make<Controller>(environment, parent);
    if (!made) return E_OUTOFMEMORY;
    const HRESULT hr = made->Attach();
    if (FAILED(hr)) return hr;
    controller = std::move(made);
    return S_OK;
}

Controller::Controller(Environment* environment, HWND parent) : environment_(environment), parent_(parent) {}

Controller::~Controller() {
    TearDown();
}

HRESULT Controller::Attach() {
    webView_ = Microsoft::WRL::Make<WebView>(this);
    if (!webView_) return E_OUTOFMEMORY;
    gchar* nonce = g_uuid_string_random();
    nonce_ = nonce;
    g_free(nonce);
    content_ = webkit_user_content_manager_new();
    InstallPageScript(content_, nonce_);
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", environment_->Context(),
                                                "user-content-manager", content_, nullptr));
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(widget));
    MarkViewStages(view_);
    ConnectPageSignals(this, view_, content_);
    static const bool watchingEndSignal = g_unix_signal_add(SIGTERM, &Controller::OnEndSignal, nullptr) != 0;
    (void)watchingEndSignal;
    OpenControllers().push_back(this);
    // The host places the view at its bounds whenever the window is laid out; a window without
    // a native client area (not a top-level window of the GTK driver) cannot hold it.
    if (!engine::Host().PlaceView(parent_, widget, &bounds_))
        return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    // The view takes the keyboard when the user clicks into it, not at creation: until then the
    // dialog keeps the focus, with its Enter and Escape.
    gtk_widget_show(widget);
    return S_OK;
}

// An inverted rectangle shows as an empty view, while get_Bounds still answers what was set.
void Controller::Place() {
    if (Open()) engine::Host().PlaceView(parent_, view_, &bounds_);
}

void Controller::ForgetMainResource() {
    mainLoadCancelled_ = false;
    if (mainResource_ != nullptr) {
        g_signal_handlers_disconnect_by_data(mainResource_, this);
        g_object_unref(std::exchange(mainResource_, nullptr));
    }
}

void Controller::TearDown() {
    StopWatchingForAnswer();
    ForgetMainResource();
    std::erase(OpenControllers(), this);
    zoomHandlers_.Clear();
    if (webView_) {
        webView_->Detach();
        webView_ = nullptr;
    }
    if (content_ != nullptr) {
        g_signal_handlers_disconnect_by_data(content_, this);
        webkit_user_content_manager_unregister_script_message_handler(content_, "tessaly");
        g_object_unref(content_);
        content_ = nullptr;
    }
    if (view_ != nullptr) {
        WebKitWebView* view = std::exchange(view_, nullptr);
        g_signal_handlers_disconnect_by_data(view, this);
        // Ended here whatever its page is doing: a process spinning in a script would otherwise
        // outlive the program by seconds.
        webkit_web_view_terminate_web_process(view);
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
    }
}

HRESULT Controller::get_IsVisible(BOOL* isVisible) {
    if (isVisible == nullptr) return E_POINTER;
    if (!Open()) return engine::kClosed;
    *isVisible = visible_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL isVisible) {
    if (!Open()) return engine::kClosed;
    visible_ = isVisible != FALSE;
    gtk_widget_set_visible(GTK_WIDGET(view_), visible_);
    Place();
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    if (bounds == nullptr) return E_POINTER;
    if (!Open()) return engine::kClosed;
    *bounds = bounds_;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    if (!Open()) return engine::kClosed;
    bounds_ = bounds;
    Place();
    return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoomFactor) {
    if (zoomFactor == nullptr) return E_POINTER;
    if (!Open()) return engine::kClosed;
    *zoomFactor = webkit_web_view_get_zoom_level(view_);
    return S_OK;
}

HRESULT Controller::put_ZoomFactor(double zoomFactor) {
    if (!Open()) return engine::kClosed;
    double zoom = 1.0;
    if (!engine::ClampZoom(zoomFactor, &zoom)) return E_INVALIDARG;
    webkit_web_view_set_zoom_level(view_, zoom);
    return S_OK;
}

HRESULT Controller::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                          EventRegistrationToken* token) {
    return engine::Guard([&]() -> HRESULT {
        if (!Open()) return engine::kClosed;
        return zoomHandlers_.Add(eventHandler, token);
    });
}

HRESULT Controller::remove_ZoomFactorChanged(EventRegistrationToken token) {
    if (!Open()) return engine::kClosed;
    return zoomHandlers_.Remove(token);
}

HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) {
    if (!Open()) return engine::kClosed;
    double zoom = 1.0;
    if (!engine::ClampZoom(zoomFactor, &zoom)) return E_INVALIDARG;
    bounds_ = bounds;
    Place();
    webkit_web_view_set_zoom_level(view_, zoom);
    return S_OK;
}

// GTK places the view relative to its parent window; a move of that window needs nothing here.
HRESULT Controller::NotifyParentWindowPositionChanged() {
    return Open() ? S_OK : engine::kClosed;
}

HRESULT Controller::Close() {
    if (!Open()) return engine::kClosed;
    TearDown();
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    if (coreWebView2 == nullptr) return E_POINTER;
    *coreWebView2 = nullptr;
    if (!Open() || !webView_) return engine::kClosed;
    return webView_.CopyTo(coreWebView2);
}

HRESULT Controller::NavigateTo(LPCWSTR uri) {
    if (!Open()) return engine::kClosed;
    if (uri == nullptr) return E_INVALIDARG;
    const auto text = engine::Utf8FromWide(uri);
    if (!text || g_uri_peek_scheme(text->c_str()) == nullptr ||
        !g_uri_is_valid(text->c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr)) {
        return E_INVALIDARG;
    }
    stages::Mark("navigate");
    webkit_web_view_load_uri(view_, text->c_str());
    return S_OK;
}

void Controller::OnZoomLevelChanged() {
    // Raised from the loop rather than inside the WebKit notification: a handler may call back
    // into the controller, or close it.
    ComPtr<Controller> self(this);
    engine::PostLater([self] {
        if (self->Open())
            self->zoomHandlers_.Raise(static_cast<ICoreWebView2Controller*>(self.Get()), nullptr);
    });
}

void Controller::StepZoom(int direction) {
    if (!Open()) return;
    webkit_web_view_set_zoom_level(view_, engine::StepZoom(webkit_web_view_get_zoom_level(view_), direction));
}

void Controller::SmoothZoom(double delta) {
    pendingScroll_ += delta;
    while (std::fabs(pendingScroll_) >= 1.0) {
        const int direction = pendingScroll_ < 0 ? +1 : -1;
        pendingScroll_ += direction;
        StepZoom(direction);
    }
}

void Controller::OnScriptMessage(const char* payload) {
    // Our page script sends "<nonce>:" and then the messages posted in one go, one to a line:
    // "s<JSON string>" for a string and "o<JSON>" for any other value. Anything else did not come
    // through it and is dropped.
    std::string_view text(payload);
    if (text.size() < nonce_.size() + 1 || text.substr(0, nonce_.size()) != nonce_ ||
        text[nonce_.size()] != ':' || !webView_) {
        return;
    }
    text.remove_prefix(nonce_.size() + 1);
    for (;;) {
        const size_t end = text.find('\n');
        const std::string_view item = text.substr(0, end);
        if (!item.empty() && item.front() == 's') {
            if (const auto units = engine::ParseJsonString(item.substr(1)))
                webView_->QueueWebMessage(text::FromUtf16(*units));
        } else if (!item.empty() && item.front() == 'o') {
            webView_->QueueWebMessage(std::nullopt);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void Controller::OnMainResourceStarted(WebKitWebResource* resource) {
    ForgetMainResource();
    mainResource_ = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
    WatchMainResource(this, resource);
}

void Controller::OnMainResourceFailed(WebKitWebResource* resource, const GError* error) {
    if (resource == mainResource_ &&
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        mainLoadCancelled_ = true;
}

void Controller::OnWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
    if (!Open() || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    ComPtr<Controller> self(this);
    if (mainLoadCancelled_ && reason == WEBKIT_WEB_PROCESS_CRASHED) {
        // A navigation the engine refused, not a crash: reloading would only be refused again.
        ForgetMainResource();
        engine::Diagnostic("TessalyWebView: the engine refused where the page led; showing an error page");
        engine::PostLater([self] {
            if (self->Open()) ShowRefusedPage(self->view_);
        });
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    while (!recoveries_.empty() && now - recoveries_.front().at > std::chrono::minutes(1))
        recoveries_.pop_front();
    const auto unforgiven =
        std::count_if(recoveries_.begin(), recoveries_.end(), [](const Recovery& r) { return !r.forgiven; });
    if (static_cast<size_t>(unforgiven) < kUnforgivenRecoveriesPerMinute &&
        recoveries_.size() < kRecoveriesPerMinute) {
        recoveries_.push_back({now, reason != WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, false});
        engine::Diagnostic("TessalyWebView: the page's content process ended; reloading it");
        engine::PostLater([self] {
            if (self->Open()) webkit_web_view_reload(self->view_);
        });
    } else {
        engine::Diagnostic("TessalyWebView: the page's content process keeps ending; showing an error page");
        engine::PostLater([self] {
            if (self->Open()) ShowRecoveryFailedPage(self->view_);
        });
    }
}

void Controller::OnLoadChanged(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            loadFailed_ = false;
            mainLoadCancelled_ = false;
            WatchForAnswer();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            WatchForAnswer();  // the next server has the whole time again
            break;
        case WEBKIT_LOAD_COMMITTED:
            StopWatchingForAnswer();
            mainLoadCancelled_ = false;
            break;
        case WEBKIT_LOAD_FINISHED:
            StopWatchingForAnswer();
            ForgetMainResource();
            if (!loadFailed_) {
                for (Recovery& r : recoveries_) r.forgiven = r.forgivable;
            }
            break;
    }
}

void Controller::WatchForAnswer() {
    StopWatchingForAnswer();
    answerTimer_ = g_timeout_add_seconds(kAnswerTimeoutSeconds, &Controller::OnNoAnswer, this);
}

void Controller::StopWatchingForAnswer() {
    if (answerTimer_ != 0) g_source_remove(std::exchange(answerTimer_, 0));
}

gboolean Controller::OnNoAnswer(gpointer data) {
    auto* self = static_cast<Controller*>(data);
    self->answerTimer_ = 0;
    if (self->Open()) {
        engine::Diagnostic("TessalyWebView: the page's server did not answer; showing an error page");
        // In place of the page, under its address (copied: the view's own copy changes with the
        // load), so that a reload asks the server again.
        const gchar* current = webkit_web_view_get_uri(self->view_);
        const std::string uri = current != nullptr ? current : "";
        ShowNoAnswerPage(self->view_, uri.c_str());
    }
    return G_SOURCE_REMOVE;
}

void Controller::OnViewDestroyed() {
    // The parent window went away with the view in it: the controller is closed from now on.
    if (view_ != nullptr) TearDown();
}

HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* messageAsString) {
    if (messageAsString == nullptr) return E_POINTER;
    *messageAsString = nullptr;
    if (!text_) return E_INVALIDARG;
    *messageAsString = engine::TaskAllocString(*text_);
    return *messageAsString != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    return engine::Guard([&] { return owner_ != nullptr ? owner_->NavigateTo(uri) : engine::kClosed; });
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
    return engine::Guard([&]() -> HRESULT {
        if (owner_ == nullptr) return engine::kClosed;
        return messageHandlers_.Add(handler, token);
    });
}

// How deeply message handlers may nest before further messages are held for the outer ones: each
// level is a message box with its own loop on the stack.
constexpr int kMaxNestedDeliveries = 16;

void WebView::QueueWebMessage(std::optional<std::wstring> text) {
    if (owner_ == nullptr) return;
    heldMessages_.push_back(std::move(text));
    if (deliveryPosted_) return;
    deliveryPosted_ = true;
    Microsoft::WRL::ComPtr<WebView> self(this);
    engine::PostLater([self] {
        self->deliveryPosted_ = false;  // messages that come while a handler runs need a task of their own
        self->DeliverHeldMessages();
    });
}

void WebView::DeliverHeldMessages() {
    if (deliveryDepth_ >= kMaxNestedDeliveries) return;
    Microsoft::WRL::ComPtr<WebView> self(this);  // a handler may close the view meanwhile
    while (owner_ != nullptr && !heldMessages_.empty()) {
        auto args = Microsoft::WRL::Make<WebMessageArgs>(std::move(heldMessages_.front()));
        heldMessages_.pop_front();
        if (!args) continue;
        ++deliveryDepth_;
        messageHandlers_.Raise(static_cast<ICoreWebView2*>(this), args.Get());
        --deliveryDepth_;
    }
}

void WebView::Detach() {
    owner_ = nullptr;
    heldMessages_.clear();
    messageHandlers_.Clear();
}

}  // namespace webkit_engine
