// Process-wide services: debugger output, common controls, restart registration, last error and
// the layer's own diagnostics.
#include "core.h"

#include <cstdio>

namespace win32 {

void Diagnostic(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

RestartRegistration& Restart() {
    static RestartRegistration registration;
    return registration;
}

}  // namespace win32

namespace {
thread_local DWORD g_lastError = 0;
}

DWORD WINAPI GetLastError() {
    return g_lastError;
}
void WINAPI SetLastError(DWORD code) {
    g_lastError = code;
}
DWORD WINAPI GetCurrentThreadId() {
    return 1;
}

// The debugger output of this platform is standard error: one line per call.
void WINAPI OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    std::string line = win32::ToUtf8(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Every control class this layer has is always available; the request is recorded.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    if (!icc) {
        win32::ServiceCalls().emplace_back("InitCommonControlsEx(null)");
        return FALSE;
    }
    char line[64];
    std::snprintf(line, sizeof line, "InitCommonControlsEx(%u,0x%x)", static_cast<unsigned>(icc->dwSize),
                  static_cast<unsigned>(icc->dwICC));
    win32::ServiceCalls().emplace_back(line);
    return icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

// There is no restart manager here: the registration is recorded, nothing restarts the program.
HRESULT WINAPI RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags) {
    if (commandLine && std::wcslen(commandLine) > 1024) return E_INVALIDARG;
    auto& r = win32::Restart();
    r.registered = true;
    r.commandLine = commandLine ? commandLine : L"";
    r.flags = flags;
    return S_OK;
}
