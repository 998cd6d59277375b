// COM basics: the apartment of the UI thread and the task allocator; and the record of calls
// to the services that have no effect of their own here.
#include "core.h"

#include <cstdio>
#include <cstdlib>

namespace win32 {

std::vector<std::string>& ServiceCalls() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace win32

namespace {
int g_apartmentInits = 0;
DWORD g_apartmentModel = 0;
}  // namespace

// The first call sets the thread's apartment model; later calls answer S_FALSE, or
// RPC_E_CHANGED_MODE for a different model, as on Windows.
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coInit) {
    char line[32];
    std::snprintf(line, sizeof line, "CoInitializeEx(0x%x)", static_cast<unsigned>(coInit));
    win32::ServiceCalls().emplace_back(line);
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (g_apartmentInits > 0 && model != g_apartmentModel) return RPC_E_CHANGED_MODE;
    g_apartmentModel = model;
    return g_apartmentInits++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
    if (g_apartmentInits > 0) --g_apartmentInits;
}

// Memory that passes between a COM object and its caller; the receiver frees it with CoTaskMemFree.
LPVOID WINAPI CoTaskMemAlloc(size_t cb) {
    return std::malloc(cb ? cb : 1);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}
