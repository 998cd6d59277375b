// The view's signals: the page-message bridge, zoom input, a dying content process, and the
// safe answers to new windows, permission requests and downloads.
#include <gdk/gdkkeysyms.h>

#include <string>

#include "webkit_engine.h"

namespace webkit_engine {

namespace {

constexpr const char* kMessageChannel = "tessaly";

// Defines window.chrome.webview.postMessage(value) in the top-level document. It sends the value
// as JSON text, which keeps every UTF-16 unit: JSON.stringify escapes lone surrogates and nulls,
// which a plain string conversion would cut at. The messages a page posts in one go travel
// together, one to a line (JSON text holds no raw line break), once the page's script has run or
// a megabyte has gathered: WebKit spends a few hundred bytes of the UI process's memory on each
// message it carries, which a burst of a hundred thousand would otherwise cost. The builtins are
// taken before any page script runs, so a page cannot swap them out underneath.
constexpr const char* kPageScriptTemplate = R"js((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tessaly;
  if (!channel) return;
  const send = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const later = queueMicrotask.bind(window);
  const nonce = "@NONCE@";
  const batchLimit = 1 << 20;
  const encode = (value) => {
    if (typeof value === "string") return "s" + stringify(value);
    let json;
    try { json = stringify(value); } catch (e) { json = undefined; }
    return "o" + (json === undefined ? "null" : json);
  };
  let batch = null;
  const flush = () => {
    if (batch === null) return;
    const text = batch;
    batch = null;
    send(text);
  };
  const webview = Object.freeze({ postMessage(value) {
    const item = encode(value);
    if (batch === null) {
      batch = nonce + ":" + item;
      later(flush);
    } else {
      batch += "\n" + item;
    }
    if (batch.length >= batchLimit) flush();
  } });
  if (typeof window.chrome !== "object" || window.chrome === null) window.chrome = {};
  Object.defineProperty(window.chrome, "webview", { value: webview, enumerable: true });
})();)js";

Controller* From(gpointer data) {
    return static_cast<Controller*>(data);
}

void OnZoomLevel(GObject*, GParamSpec*, gpointer data) {
    From(data)->OnZoomLevelChanged();
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !jsc_value_is_string(value)) return;
    gchar* payload = jsc_value_to_string(value);
    if (payload == nullptr) return;
    From(data)->OnScriptMessage(payload);
    g_free(payload);
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    From(data)->OnWebProcessTerminated(reason);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    From(data)->OnLoadChanged(event);
}

// Noted only: WebKit's own handler goes on to show its error page.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    From(data)->OnLoadFailed();
    return FALSE;
}

// The main resource of each load, watched for the engine refusing where it leads.
void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*,
                           gpointer data) {
    if (resource == webkit_web_view_get_main_resource(view)) From(data)->OnMainResourceStarted(resource);
}

void OnMainResourceFailed(WebKitWebResource* resource, GError* error, gpointer data) {
    From(data)->OnMainResourceFailed(resource, error);
}

void OnDestroy(GtkWidget*, gpointer data) {
    From(data)->OnViewDestroyed();
}

// A new window is never opened: a link the user followed into a new window opens in this view
// instead, and a window a script opens on its own is refused.
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    if (webkit_navigation_action_is_user_gesture(action)) {
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (request != nullptr) webkit_web_view_load_request(view, request);
    }
    return nullptr;
}

// Camera, microphone, location, notifications and the rest: the host grants none of them.
gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// The program has no printing: a page's print() opens no dialog.
gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    engine::Diagnostic("TessalyWebView: a page's print request was refused");
    return TRUE;
}

// Ctrl++ (plus, equal or the keypad's add), Ctrl+- and Ctrl+0, as in a browser. Taken before the
// page sees the key, since WebKitGTK has no zoom keys of its own.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if ((modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            From(data)->StepZoom(+1);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            From(data)->StepZoom(-1);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert:
            From(data)->StepZoom(0);
            return TRUE;
        default:
            return FALSE;
    }
}

// Ctrl with the wheel: one step per notch; smooth-scrolling devices step each whole notch's worth.
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if ((modifiers & GDK_CONTROL_MASK) == 0) return FALSE;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            From(data)->StepZoom(+1);
            break;
        case GDK_SCROLL_DOWN:
            From(data)->StepZoom(-1);
            break;
        case GDK_SCROLL_SMOOTH:
            From(data)->SmoothZoom(event->delta_y);
            break;
        default:
            break;
    }
    return TRUE;
}

// A page of the browser's own, shown in place of the one asked for; its texts are fixed, never a
// page's.
std::string NoticePage(const char* title, const char* heading, const char* text) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body style=\"font-family: sans-serif; margin: 3em\"><h1>" + heading + "</h1><p>" +
           text + "</p></body></html>";
}

}  // namespace

void InstallPageScript(WebKitUserContentManager* content, const std::string& nonce) {
    std::string source = kPageScriptTemplate;
    source.replace(source.find("@NONCE@"), 7, nonce);
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void ConnectPageSignals(Controller* controller, WebKitWebView* view, WebKitUserContentManager* content) {
    g_signal_connect(content, "script-message-received::tessaly", G_CALLBACK(OnScriptMessage), controller);
    webkit_user_content_manager_register_script_message_handler(content, kMessageChannel);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(OnZoomLevel), controller);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), controller);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), controller);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), controller);
    g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), controller);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), controller);
    g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), controller);
    g_signal_connect(view, "print", G_CALLBACK(OnPrint), controller);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(OnResourceLoadStarted), controller);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), controller);
    g_signal_connect(view, "scroll-event", G_CALLBACK(OnScroll), controller);
}

void ShowRecoveryFailedPage(WebKitWebView* view) {
    const std::string page =
        NoticePage("Page stopped", "This page keeps stopping",
                   "Its content process ended several times within a minute, so it was not started again.");
    webkit_web_view_load_html(view, page.c_str(), nullptr);
}

void WatchMainResource(Controller* controller, WebKitWebResource* resource) {
    g_signal_connect(resource, "failed", G_CALLBACK(OnMainResourceFailed), controller);
}

void ShowRefusedPage(WebKitWebView* view) {
    const std::string page = NoticePage("Page refused", "The page could not be opened",
                                        "It sent the browser on to an address that a web page may not open.");
    webkit_web_view_load_html(view, page.c_str(), nullptr);
}

void ShowNoAnswerPage(WebKitWebView* view, const char* uri) {
    const std::string page =
        NoticePage("No answer", "The page did not answer",
                   "Its server accepted the connection but sent nothing back, so the page was given up.");
    if (uri != nullptr && *uri != '\0') {
        webkit_web_view_load_alternate_html(view, page.c_str(), uri, nullptr);
    } else {
        webkit_web_view_load_html(view, page.c_str(), nullptr);
    }
}

}  // namespace webkit_engine
