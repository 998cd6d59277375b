// The shared engine base: host table, deferred tasks on the UI thread, live-object count.
#include "engine.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "strings.h"
#include "text/utf.h"

namespace engine {

namespace {

std::atomic<const TessalyWebViewHost*> g_host{nullptr};
std::atomic<long> g_liveObjects{0};

// Stands in until the host's table arrives (a test of the base alone may never hand one in).
BOOL FallbackPlaceView(HWND, void*, const RECT*) {
    return FALSE;
}
BOOL FallbackIsWindow(HWND) {
    return FALSE;
}
BOOL FallbackGetClientRect(HWND, RECT*) {
    return FALSE;
}
void* FallbackTaskAlloc(size_t) {
    return nullptr;
}
void FallbackTaskFree(void*) {}
void FallbackWriteDiagnostic(const wchar_t* line) {
    std::fprintf(stderr, "%ls\n", line);
}

const TessalyWebViewHost kFallback{
    sizeof(TessalyWebViewHost), TESSALY_WEBVIEW_HOST_VERSION, FallbackPlaceView,
    FallbackIsWindow,           FallbackGetClientRect,        FallbackTaskAlloc,
    FallbackTaskFree,           FallbackWriteDiagnostic,
};

gboolean RunTask(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    try {
        (*task)();
    } catch (...) {
        Diagnostic("TessalyWebView: a deferred task failed with an exception");
    }
    return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) {
    std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
}

}  // namespace

void SetHost(const TessalyWebViewHost* host) {
    if (host == nullptr || host->size < sizeof(TessalyWebViewHost)) return;
    const TessalyWebViewHost* expected = nullptr;
    g_host.compare_exchange_strong(expected, host);
}

const TessalyWebViewHost& Host() {
    const TessalyWebViewHost* host = g_host.load();
    return host != nullptr ? *host : kFallback;
}

void Diagnostic(const std::string& line) {
    const std::wstring wide = text::FromUtf8(line);
    Host().WriteDiagnostic(wide.c_str());
}

void PostLater(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // GLib's callback shape wants a raw pointer; DeleteTask takes it back.
    g_source_set_callback(source, RunTask, owned.release(), DeleteTask);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

LiveObject::LiveObject() {
    ++g_liveObjects;
}
LiveObject::~LiveObject() {
    --g_liveObjects;
}
long LiveObjects() {
    return g_liveObjects.load();
}

}  // namespace engine
