// CreateCoreWebView2EnvironmentWithOptions: finds the engine module and starts it.
#include <windows.h>

#include "drivers/driver.h"
#include "webview/host.h"
#include "webview/stages.h"

namespace {

BOOL HostPlaceView(HWND hwnd, void* widget, const RECT* bounds) {
    const auto place = driver::Current().PlaceChild;
    return place != nullptr && bounds != nullptr && place(hwnd, widget, *bounds) ? TRUE : FALSE;
}

BOOL HostIsWindow(HWND hwnd) {
    return IsWindow(hwnd);
}
BOOL HostGetClientRect(HWND hwnd, RECT* rect) {
    return GetClientRect(hwnd, rect);
}
void* HostTaskAlloc(size_t bytes) {
    return CoTaskMemAlloc(bytes);
}
void HostTaskFree(void* block) {
    CoTaskMemFree(block);
}
void HostWriteDiagnostic(const wchar_t* line) {
    OutputDebugStringW(line);
}

const TessalyWebViewHost kHost{
    sizeof(TessalyWebViewHost),
    TESSALY_WEBVIEW_HOST_VERSION,
    HostPlaceView,
    HostIsWindow,
    HostGetClientRect,
    HostTaskAlloc,
    HostTaskFree,
    HostWriteDiagnostic,
};

// The entry point of the loaded engine; the module stays loaded for the life of the process, as
// the engine's own libraries cannot be unloaded safely.
TessalyWebViewCreateEnvironmentProc g_entryPoint = nullptr;

HRESULT LoadEntryPoint(TessalyWebViewCreateEnvironmentProc* entry) {
    if (g_entryPoint != nullptr) {
        *entry = g_entryPoint;
        return S_OK;
    }
    SetLastError(ERROR_SUCCESS);
    HMODULE module = LoadLibraryExW(TESSALY_WEBVIEW_MODULE, nullptr, 0);
    if (module == nullptr) {
        const DWORD error = GetLastError();
        if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_BAD_EXE_FORMAT);
    }
    auto proc = reinterpret_cast<TessalyWebViewCreateEnvironmentProc>(
        reinterpret_cast<void*>(GetProcAddress(module, TESSALY_WEBVIEW_ENTRY_POINT)));
    if (proc == nullptr) {
        FreeLibrary(module);
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    g_entryPoint = proc;
    *entry = proc;
    return S_OK;
}

}  // namespace

// Loads TessalyWebView.dll by the module rule of LoadLibraryExW and hands it the host's services
// and the caller's options and handler; the engine delivers the completion later on this thread.
HRESULT WINAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    if (environmentCreatedHandler == nullptr) return E_POINTER;
    stages::Mark("environment requested");
    TessalyWebViewCreateEnvironmentProc entry = nullptr;
    const HRESULT loaded = LoadEntryPoint(&entry);
    if (FAILED(loaded)) return loaded;
    stages::Mark("engine module loaded");
    return entry(&kHost, browserExecutableFolder, userDataFolder, environmentOptions,
                 environmentCreatedHandler);
}
