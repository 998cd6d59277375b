// Window subclassing: procedures put in front of a window's own, called newest first; each passes
// a message on with DefSubclassProc. The chain is removed after WM_NCDESTROY.
#include "core.h"

#include <map>

namespace {

struct Subclass {
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR refData;
};

struct Chain {
    WNDPROC original = nullptr;
    std::vector<Subclass> entries;  // oldest first
};

std::map<HWND, Chain> g_chains;

// The position in a window's chain of the subclass procedure now running, innermost call last.
struct Frame {
    HWND hwnd;
    size_t index;
};
std::vector<Frame> g_frames;

LRESULT CallFrom(HWND hwnd, size_t index, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (index == 0) return CallWindowProcW(it->second.original, hwnd, msg, wParam, lParam);
    const Subclass entry = it->second.entries[index - 1];
    g_frames.push_back({hwnd, index - 1});
    LRESULT r = entry.proc(hwnd, msg, wParam, lParam, entry.id, entry.refData);
    g_frames.pop_back();
    return r;
}

LRESULT CALLBACK Dispatcher(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const WNDPROC original = it->second.original;
    LRESULT r = CallFrom(hwnd, it->second.entries.size(), msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        g_chains.erase(hwnd);
        if (win32::FromHandle(hwnd))
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return r;
}

}  // namespace

// Installs a subclass procedure, or updates its reference data when (procedure, id) is installed.
BOOL WINAPI SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData) {
    if (!win32::FromHandle(hwnd) || !proc) return FALSE;
    Chain& chain = g_chains[hwnd];
    for (auto& e : chain.entries) {
        if (e.proc == proc && e.id == id) {
            e.refData = refData;
            return TRUE;
        }
    }
    if (chain.entries.empty()) {
        chain.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Dispatcher)));
    }
    chain.entries.push_back({proc, id, refData});
    return TRUE;
}

BOOL WINAPI RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return FALSE;
    auto& entries = it->second.entries;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
        if (e->proc == proc && e->id == id) {
            entries.erase(e);
            return TRUE;
        }
    }
    return FALSE;
}

// Passes a message to the next older subclass procedure, or to the window's own procedure.
LRESULT WINAPI DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (auto f = g_frames.rbegin(); f != g_frames.rend(); ++f) {
        if (f->hwnd == hwnd) return CallFrom(hwnd, f->index, msg, wParam, lParam);
    }
    return CallFrom(hwnd, 0, msg, wParam, lParam);
}
