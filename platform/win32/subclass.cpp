// Window subclassing: procedures put in front of a window's own, called newest first; each passes
// a message on with DefSubclassProc. Subclasses may be added and removed at any time, also while
// one of them is handling a message: a message goes to each subclass older than the one passing it
// on that is still installed, then to the window's own procedure. The window gets its own
// procedure back when the last subclass goes, and the chain is removed after WM_NCDESTROY.
#include "core.h"

#include <cstdint>
#include <map>

namespace {

struct Subclass {
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR refData;
    std::uint64_t order;  // when it was installed: a later subclass is called before an earlier one
};

struct Chain {
    WNDPROC original = nullptr;
    std::vector<Subclass> entries;  // oldest first
    int running = 0;                // messages of the window being dispatched through the chain
};

std::map<HWND, Chain> g_chains;
std::uint64_t g_nextOrder = 1;

// The subclass procedure now running for a window, innermost call last. It is known by its order,
// which stays meaningful when that subclass, or any other, is removed meanwhile.
struct Frame {
    HWND hwnd;
    std::uint64_t order;
};
std::vector<Frame> g_frames;

LRESULT CALLBACK Dispatcher(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Hands the window its own procedure back and forgets the chain, once it has no subclass and no
// message of the window is being dispatched through it. A procedure set over the dispatcher
// still passes messages on to it, so the chain stays for it while the window lives.
void ReleaseIfUnused(HWND hwnd) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end() || it->second.running > 0 || !it->second.entries.empty()) return;
    if (win32::FromHandle(hwnd)) {
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != &Dispatcher) return;
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    }
    g_chains.erase(it);
}

// Calls the newest installed subclass older than 'below', or the window's own procedure.
LRESULT CallBelow(HWND hwnd, std::uint64_t below, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto& entries = it->second.entries;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->order >= below) continue;
        const Subclass entry = *e;
        g_frames.push_back({hwnd, entry.order});
        const LRESULT r = entry.proc(hwnd, msg, wParam, lParam, entry.id, entry.refData);
        g_frames.pop_back();
        return r;
    }
    return CallWindowProcW(it->second.original, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK Dispatcher(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ++it->second.running;
    const LRESULT r = CallBelow(hwnd, UINT64_MAX, msg, wParam, lParam);
    it = g_chains.find(hwnd);
    if (it == g_chains.end()) return r;
    --it->second.running;
    // After its last message the window has no subclasses, whoever set a procedure over ours.
    if (msg == WM_NCDESTROY) {
        it->second.entries.clear();
        if (it->second.running == 0) {
            if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &Dispatcher)
                SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
            g_chains.erase(it);
            return r;
        }
    }
    ReleaseIfUnused(hwnd);
    return r;
}

}  // namespace

// Installs a subclass procedure, or updates its reference data when (procedure, id) is installed.
BOOL WINAPI SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData) {
    if (!win32::FromHandle(hwnd) || !proc) return FALSE;
    auto [it, created] = g_chains.try_emplace(hwnd);
    Chain& chain = it->second;
    for (auto& e : chain.entries) {
        if (e.proc == proc && e.id == id) {
            e.refData = refData;
            return TRUE;
        }
    }
    // The window's own procedure is taken once, when the chain is made: a chain kept while its
    // last subclass went (a message was being dispatched) still holds it.
    if (created) {
        chain.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Dispatcher)));
    }
    chain.entries.push_back({proc, id, refData, g_nextOrder++});
    return TRUE;
}

BOOL WINAPI RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
    auto it = g_chains.find(hwnd);
    if (it == g_chains.end()) return FALSE;
    auto& entries = it->second.entries;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
        if (e->proc == proc && e->id == id) {
            entries.erase(e);
            ReleaseIfUnused(hwnd);
            return TRUE;
        }
    }
    return FALSE;
}

// Passes a message to the next older subclass procedure, or to the window's own procedure.
LRESULT WINAPI DefSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (auto f = g_frames.rbegin(); f != g_frames.rend(); ++f) {
        if (f->hwnd == hwnd) return CallBelow(hwnd, f->order, msg, wParam, lParam);
    }
    return CallBelow(hwnd, 0, msg, wParam, lParam);
}
