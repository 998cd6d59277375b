// The engine's entry point and its environment: one WebKit web context with its website data
// manager, started on the UI thread.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/strings.h"
#include "webview/stages.h"
#include "webkit_engine.h"

#ifndef TESSALY_APP_ID
#define TESSALY_APP_ID "TessalyApp"
#endif

namespace webkit_engine {

namespace {

// Whether this machine lets WebKit's web-process sandbox make the namespaces it needs. Where a
// container forbids them, enabling the sandbox would abort the whole process. The probe makes the
// namespaces as the sandbox's launcher does, in a child created by clone() with them: sharing our
// memory and with us suspended until it ends, so that nothing of the UI process is copied.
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

std::string ProgramName() {
    const char* name = g_get_prgname();
    return name != nullptr && *name != '\0' ? name : TESSALY_APP_ID;
}

// Makes the folder if need be; false when it cannot be made or written to.
bool UsableFolder(const std::string& path) {
    return g_mkdir_with_parents(path.c_str(), 0700) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

void RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    engine::Diagnostic("TessalyWebView: a download was refused");
    webkit_download_cancel(download);
}

struct StartRequest {
    std::string dataFolder;
    std::string cacheFolder;
    std::string language;
};

// The web context for these folders. One process shares one context: a second website data
// manager on the same folders would fight the first over them.
WebKitWebContext* OpenContext(const StartRequest& request) {
    static WebKitWebContext* shared = nullptr;
    if (shared != nullptr) return WEBKIT_WEB_CONTEXT(g_object_ref(shared));
    stages::Mark("context requested");
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", request.dataFolder.c_str(),
                                        "base-cache-directory", request.cacheFolder.c_str(), nullptr);
    if (manager == nullptr) return nullptr;
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    if (context == nullptr) return nullptr;
    stages::Mark("context made");
    if (SandboxCanRun()) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    } else {
        engine::Diagnostic("TessalyWebView: namespaces unavailable; web content runs without the sandbox");
    }
    stages::Mark("sandbox decided");
    if (!request.language.empty()) {
        const gchar* languages[] = {request.language.c_str(), nullptr};
        webkit_web_context_set_preferred_languages(context, languages);
    }
    g_signal_connect(context, "download-started", G_CALLBACK(RefuseDownload), nullptr);
    shared = context;
    g_object_add_weak_pointer(G_OBJECT(context), reinterpret_cast<gpointer*>(&shared));
    return context;
}

HRESULT StartEnvironment(PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (handler == nullptr) return E_POINTER;
    if (gdk_display_get_default() == nullptr) {
        engine::Diagnostic("TessalyWebView: no display is open; the engine cannot start");
        return E_FAIL;
    }
    StartRequest request;
    if (userDataFolder != nullptr && *userDataFolder != L'\0') {
        const auto folder = engine::Utf8FromWide(userDataFolder);
        if (!folder) return E_INVALIDARG;
        request.dataFolder = *folder;
        request.cacheFolder = *folder + "/cache";
    } else {
        const std::string name = ProgramName();
        request.dataFolder = std::string(g_get_user_data_dir()) + "/" + name;
        request.cacheFolder = std::string(g_get_user_cache_dir()) + "/" + name;
    }
    if (!UsableFolder(request.dataFolder) || !UsableFolder(request.cacheFolder)) {
        engine::Diagnostic("TessalyWebView: the engine's data folders cannot be written; it cannot start");
        return E_ACCESSDENIED;
    }
    if (options != nullptr) {
        LPWSTR language = nullptr;
        if (SUCCEEDED(options->get_Language(&language)) && language != nullptr) {
            request.language = engine::Utf8FromWide(language).value_or("");
        }
        engine::Host().TaskFree(language);
    }
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed(handler);
    engine::PostLater([request = std::move(request), completed] {
        WebKitWebContext* context = OpenContext(request);
        if (context == nullptr) {
            completed->Invoke(E_FAIL, nullptr);
            return;
        }
        auto environment = Microsoft::WRL::Make<Environment>(context);
        g_object_unref(context);
        if (!environment) {
            completed->Invoke(E_OUTOFMEMORY, nullptr);
            return;
        }
        stages::Mark("environment completion");
        completed->Invoke(S_OK, environment.Get());
    });
    return S_OK;
}

void MarkLoadStage(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) stages::Mark("load committed");
    if (event == WEBKIT_LOAD_FINISHED) stages::Mark("load finished");
}

}  // namespace

void MarkViewStages(WebKitWebView* view) {
    if (!stages::On()) return;
    stages::Mark("view made");
    g_signal_connect(view, "load-changed", G_CALLBACK(MarkLoadStage), nullptr);
}

Environment::Environment(WebKitWebContext* context) : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))) {}

Environment::~Environment() {
    g_object_unref(context_);
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    return engine::Guard([&]() -> HRESULT {
        if (handler == nullptr) return E_POINTER;
        if (!engine::Host().IsWindow(parentWindow)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
        stages::Mark("controller requested");
        ComPtr<Environment> self(this);
        ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> completed(handler);
        engine::PostLater([self, completed, parentWindow] {
            ComPtr<Controller> controller;
            const HRESULT hr = Controller::Create(self.Get(), parentWindow, controller);
            stages::Mark("controller completion");
            completed->Invoke(hr, SUCCEEDED(hr) ? controller.Get() : nullptr);
        });
        return S_OK;
    });
}

}  // namespace webkit_engine

// Starts an environment of the WebKitGTK engine; see webview/host.h.
extern "C" __attribute__((visibility("default"))) HRESULT TessalyWebViewCreateEnvironment(
    const TessalyWebViewHost* host, PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    (void)browserExecutableFolder;  // the engine is the system's WebKitGTK; there is no folder to pick
    if (host == nullptr || host->size < sizeof(TessalyWebViewHost)) return E_INVALIDARG;
    engine::SetHost(host);
    return engine::Guard([&] { return webkit_engine::StartEnvironment(userDataFolder, options, handler); });
}
