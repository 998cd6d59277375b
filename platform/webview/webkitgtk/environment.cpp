// The engine's entry point and its environment: one WebKit web context with its website data
// manager, started on the UI thread.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// A folder that is not absolute would be taken from wherever the program was started (an empty
// or relative HOME gives such folders), scattering the engine's data into the working folder.
bool AbsoluteFolder(const std::string& path) {
    return g_path_is_absolute(path.c_str());
}

// Makes the folder if need be; false when it cannot be made or written to.
bool UsableFolder(const std::string& path) {
    return g_mkdir_with_parents(path.c_str(), 0700) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

void RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    engine::Diagnostic("TessalyWebView: a download was refused");
    webkit_download_cancel(download);
}

// The memory a page's content process may take before WebKit ends it, in MiB: half the machine's
// memory, at most 4 GiB, or less when TESSALY_WEB_PROCESS_MEMORY_LIMIT asks for less.
constexpr guint64 kMaxContentMemoryMiB = 4096;
constexpr const char* kMemoryLimitVariable = "TESSALY_WEB_PROCESS_MEMORY_LIMIT";

guint DefaultContentMemoryMiB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMaxContentMemoryMiB;
    const guint64 machineMiB = static_cast<guint64>(pages) * static_cast<guint64>(pageSize) >> 20;
    return static_cast<guint>(std::clamp<guint64>(machineMiB / 2, 1, kMaxContentMemoryMiB));
}

guint ContentMemoryMiB() {
    const guint fallback = DefaultContentMemoryMiB();
    const char* text = g_getenv(kMemoryLimitVariable);
    if (text == nullptr || *text == '\0') return fallback;
    guint64 asked = 0;
    if (!g_ascii_string_to_unsigned(text, 10, 1, fallback, &asked, nullptr)) {
        engine::Diagnostic(std::string("TessalyWebView: ") + kMemoryLimitVariable +
                           " is not a number of MiB from 1 to " + std::to_string(fallback) +
                           "; the limit stays " + std::to_string(fallback) + " MiB");
        return fallback;
    }
    return static_cast<guint>(asked);
}

// Settings for every content process of the context: WebKit releases what memory it can from half
// the limit on, and harder from three quarters, and ends the process at the limit, checking once a
// second (its own default checks twice a minute and never ends a process). The view then takes the
// road of any other ended content process.
WebKitMemoryPressureSettings* ContentMemorySettings() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, ContentMemoryMiB());
    // In this order: each threshold must lie above the one below it and below the one above.
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_strict_threshold(settings, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    return settings;
}

// Cookies last from one run to the next, in the data folder; what is accepted stays the engine's
// default.
void KeepCookies(WebKitWebsiteDataManager* manager, const std::string& dataFolder) {
    gchar* file = g_build_filename(dataFolder.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 file, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(file);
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
    KeepCookies(manager, request.dataFolder);
    WebKitMemoryPressureSettings* memory = ContentMemorySettings();
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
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
    if (!AbsoluteFolder(request.dataFolder) || !AbsoluteFolder(request.cacheFolder)) {
        engine::Diagnostic(
            "TessalyWebView: the engine's data folders are not absolute paths; it cannot start");
        return E_INVALIDARG;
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
