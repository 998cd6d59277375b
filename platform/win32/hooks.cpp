// Hooks: the computer-based-training hook, told of each window as soon as its handle exists and
// before its first message (the class library attaches its window objects there). Hooks are
// called newest first; each passes the call on with CallNextHookEx.
#include "core.h"

#include <algorithm>

namespace win32 {
namespace {

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};
std::vector<Hook> g_cbtHooks;  // newest first
uintptr_t g_nextHook = 0x30010;

LRESULT CallFrom(std::vector<Hook>::const_iterator from, int code, WPARAM wParam, LPARAM lParam) {
    if (from == g_cbtHooks.end()) return 0;
    const HOOKPROC proc = from->proc;
    return proc(code, wParam, lParam);
}

}  // namespace

bool AllowCreation(HWND hwnd, CREATESTRUCTW* cs) {
    CBT_CREATEWNDW create{cs, nullptr};
    return CallFrom(g_cbtHooks.begin(), HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                    reinterpret_cast<LPARAM>(&create)) == 0;
}

}  // namespace win32

using namespace win32;

// Installs a hook for this (the only UI) thread. Only the computer-based-training hook exists here.
HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
    if (idHook != WH_CBT || !lpfn || (dwThreadId != 0 && dwThreadId != GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HHOOK handle = reinterpret_cast<HHOOK>(g_nextHook);
    g_nextHook += 2;
    g_cbtHooks.insert(g_cbtHooks.begin(), Hook{handle, lpfn});
    return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
    const auto removed = std::erase_if(g_cbtHooks, [hhk](const Hook& h) { return h.handle == hhk; });
    if (removed == 0) SetLastError(1404);  // ERROR_INVALID_HOOK_HANDLE
    return removed != 0;
}

// Calls the hook installed before 'hhk'; 0 when there is none.
LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    auto it = std::find_if(g_cbtHooks.cbegin(), g_cbtHooks.cend(),
                           [hhk](const Hook& h) { return h.handle == hhk; });
    return CallFrom(it == g_cbtHooks.cend() ? it : it + 1, nCode, wParam, lParam);
}
