// The bare-engine baseline: the least GTK 3 + WebKitGTK program that does TessalyApp's job. One
// window, one web view filling it, the same start page, and the same page-side API: a string a
// page posts with window.chrome.webview.postMessage shows in a message box. It sets the engine up
// as TessalyApp's engine module does (data folders, sandbox probe), so that a comparison of the two
// measures what the program adds, not a different engine set-up.
#include <gtk/gtk.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "webview/stages.h"

#ifndef BASELINE_START_PAGE
#error "BASELINE_START_PAGE must name the start page"
#endif

namespace {

constexpr int kClientWidth = 584;
constexpr int kClientHeight = 377;

// The page side of postMessage, on top of WebKit's own message handler.
constexpr const char* kPageScript = R"js((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.baseline;
  if (!channel) return;
  const webview = Object.freeze({ postMessage(value) { channel.postMessage(value); } });
  if (typeof window.chrome !== "object" || window.chrome === null) window.chrome = {};
  Object.defineProperty(window.chrome, "webview", { value: webview, enumerable: true });
})();)js";

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) stages::Mark("load committed");
    if (event == WEBKIT_LOAD_FINISHED) stages::Mark("load finished");
}

// The same probe as the engine module's: the web-process sandbox only where namespaces work,
// tried in a child that clone() makes with them, sharing this process's memory.
int ProbeChild(void*) {
    return 0;
}

bool SandboxCanRun() {
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (bwrap == nullptr) return false;
    g_free(bwrap);
    alignas(16) static char stack[16 * 1024];
    const pid_t child =
        clone(ProbeChild, stack + sizeof stack,
              CLONE_VM | CLONE_VFORK | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | SIGCHLD, nullptr);
    if (child < 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WebKitWebContext* NewContext() {
    const std::string name = g_get_prgname();
    const std::string data = std::string(g_get_user_data_dir()) + "/" + name;
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + name;
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    stages::Mark("context made");
    if (SandboxCanRun()) webkit_web_context_set_sandbox_enabled(context, TRUE);
    stages::Mark("sandbox decided");
    return context;
}

void OnBoxResponse(GtkDialog* box, int, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(box));
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer window) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    if (text != nullptr && *text != '\0') {
        const std::string message = std::string("This message came from Javascript : ") + text;
        GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                                GTK_BUTTONS_OK, nullptr);
        // Plain text: the page's words are never read as markup or as a format.
        g_object_set(box, "text", message.c_str(), "use-markup", FALSE, nullptr);
        gtk_window_set_title(GTK_WINDOW(box), g_get_prgname());
        // The job's box is a warning: its icon beside the text (GTK 3 message dialogs show none).
        GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
        GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(icon, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(row), icon, 0);
        gtk_widget_show(icon);
        g_signal_connect(box, "response", G_CALLBACK(OnBoxResponse), nullptr);
        gtk_window_present(GTK_WINDOW(box));
    }
    g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);

    stages::Mark("environment requested");
    WebKitWebContext* context = NewContext();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), g_get_prgname());
    gtk_window_set_default_size(GTK_WINDOW(window), kClientWidth, kClientHeight);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    g_signal_connect(content, "script-message-received::baseline", G_CALLBACK(OnScriptMessage), window);
    webkit_user_content_manager_register_script_message_handler(content, "baseline");
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    stages::Mark("view made");
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);

    stages::Mark("navigate");
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), BASELINE_START_PAGE);
    std::fputs("TessalyBaseline: load_uri returned\n", stderr);

    gtk_main();

    g_object_unref(content);
    g_object_unref(context);
    return 0;
}
