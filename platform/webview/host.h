// The seam between the loader (in the program) and a browser engine module.
//
// An engine module is a shared library, TessalyWebView.so, that exports one C entry point. The
// module links no part of the window manager: everything it needs of the host reaches it through
// the table below, which stays valid for the life of the process.
#pragma once

#include <WebView2.h>

#include <cstddef>
#include <cstdint>

extern "C" {

struct TessalyWebViewHost {
    uint32_t size;  // sizeof(TessalyWebViewHost) as the host knows it; newer fields come last
    uint32_t version;
    // Puts a native widget (a GtkWidget) into a top-level window's client area at bounds in
    // client coordinates, or moves it there; FALSE where the window has no native client area.
    // The host lays the widget out at those bounds in the same pass as the window's new size.
    BOOL (*PlaceView)(HWND hwnd, void* widget, const RECT* bounds);
    BOOL (*IsWindow)(HWND hwnd);
    BOOL (*GetClientRect)(HWND hwnd, RECT* rect);
    // The COM task allocator: strings handed to the host must come from here.
    void* (*TaskAlloc)(size_t bytes);
    void (*TaskFree)(void* block);
    // Writes one diagnostic line to the debugger output.
    void (*WriteDiagnostic)(const wchar_t* line);
};

// The module's entry point. Same contract as CreateCoreWebView2EnvironmentWithOptions: a negative
// result means the handler is never called; otherwise it is called once, later, on the UI thread.
typedef HRESULT (*TessalyWebViewCreateEnvironmentProc)(
    const TessalyWebViewHost* host, PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
}

#define TESSALY_WEBVIEW_HOST_VERSION 2u
#define TESSALY_WEBVIEW_MODULE L"TessalyWebView.dll"
#define TESSALY_WEBVIEW_ENTRY_POINT "TessalyWebViewCreateEnvironment"
