// Modules: the executable and the layer's shared libraries loaded by name.
//
// A module name "X.dll" maps to the shared library "X.so" (the name kept as it is, with any
// directory part ignored), looked up first in the executable's own directory and then in the
// installed module folder relative to it ("<executable's directory>/../lib/tessalyapp" for an
// installation with the usual layout; the build sets the exact relative path). Nothing else is
// searched: no PATH, no LD_LIBRARY_PATH, no current directory.
//
// A module may come with a list of libraries to open before it: "X.preload" beside "X.so", one
// library name (a soname, no directory) per line, "#" lines being comments. Each is opened on its
// own, in order, and kept open. The libraries are the module's own dependencies; opened first, each
// binds its symbols searching its own dependencies rather than the whole closure of the module,
// which makes opening a large module much cheaper. The list changes no result: a name that cannot
// be opened is passed over, and the module's own load then reports whatever is really missing.
//
// A name may be followed by the word "self": that library then binds the names it uses to its own
// definitions first (RTLD_DEEPBIND), without searching every library the program has open. It is
// for a library whose data refers to its own symbols tens of thousands of times (a speech voice's
// tables) and that takes nothing from the C or C++ runtime; the list names the libraries it needs
// before it, so that only it binds this way. A line with any other word is passed over.
#include "core.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef TESSALY_MODULE_RELATIVE_DIR
#define TESSALY_MODULE_RELATIVE_DIR "../lib/tessalyapp"
#endif

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <list>
#include <sstream>

struct HINSTANCE__ {
    void* library = nullptr;  // dlopen handle; null for the executable
    std::string path;
    int loads = 0;
};

namespace win32 {
namespace {

HINSTANCE__ g_executable;
std::list<HINSTANCE__> g_loaded;

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

bool Loaded(HMODULE module) {
    if (module == &g_executable) return true;
    for (auto& m : g_loaded) {
        if (&m == module) return true;
    }
    return false;
}

// The sanitizers' runtimes refuse RTLD_DEEPBIND (their interceptors would be bypassed); built with
// one, the word "self" is passed over and the library is opened like the others.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSelfBinding = 0;
#else
constexpr int kSelfBinding = RTLD_DEEPBIND;
#endif

// Opens the libraries that the module's list names (see above). Their handles are never closed:
// like the module's own libraries, they stay for the life of the process.
void OpenListedLibraries(const std::filesystem::path& module) {
    constexpr int kMostNames = 256;
    std::filesystem::path list = module;
    list.replace_extension(".preload");
    std::ifstream in(list);
    std::string line;
    for (int names = 0; names < kMostNames && std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name, word, more;
        fields >> name >> word >> more;
        if (name.empty() || name[0] == '#') continue;
        ++names;
        if (name.find('/') != std::string::npos || !more.empty() || (!word.empty() && word != "self")) continue;
        const int flags = RTLD_NOW | RTLD_LOCAL | (word == "self" ? kSelfBinding : 0);
        if (!dlopen(name.c_str(), flags)) (void)dlerror();
    }
}

}  // namespace

HMODULE ExecutableModule() {
    return &g_executable;
}

std::vector<std::filesystem::path> ModuleSearchPath(const std::wstring& name) {
    std::filesystem::path file = std::filesystem::path(ToUtf8(name)).filename();
    std::string base = file.string();
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") base.resize(base.size() - 4);
    }
    if (base.empty() || base == "." || base == "..") return {};
    const auto dir = ExecutablePath().parent_path();
    return {dir / (base + ".so"), dir / TESSALY_MODULE_RELATIVE_DIR / (base + ".so")};
}

}  // namespace win32

using namespace win32;

// A null name is the executable; a named module must already be loaded.
HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
    if (!name) return &g_executable;
    for (auto& m : g_loaded) {
        for (const auto& candidate : ModuleSearchPath(name)) {
            if (m.path == candidate.lexically_normal().string()) return &m;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string path;
    if (!module || module == &g_executable) {
        path = ExecutablePath().string();
    } else if (Loaded(module)) {
        path = module->path;
    } else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring wide = FromUtf8(path);
    const DWORD n = static_cast<DWORD>(std::min<size_t>(wide.size(), size - 1));
    wide.copy(buffer, n);
    buffer[n] = L'\0';
    if (wide.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return n;
}

// Loads a layer module by the rule above; ERROR_MOD_NOT_FOUND when no file exists, and
// ERROR_BAD_EXE_FORMAT when a file exists but cannot be loaded.
HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const auto& candidate : ModuleSearchPath(name)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        const std::string path = candidate.lexically_normal().string();
        for (auto& m : g_loaded) {
            if (m.path == path) {
                ++m.loads;
                return &m;
            }
        }
        OpenListedLibraries(candidate);
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            Diagnostic(std::string("LoadLibraryExW: ") + dlerror());
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        g_loaded.push_back(HINSTANCE__{library, path, 1});
        return &g_loaded.back();
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name || !Loaded(module) || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* handle = module->library ? module->library : dlopen(nullptr, RTLD_NOW);
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Unloads a module when its last load is freed.
BOOL WINAPI FreeLibrary(HMODULE module) {
    for (auto it = g_loaded.begin(); it != g_loaded.end(); ++it) {
        if (&*it != module) continue;
        if (--it->loads == 0) {
            dlclose(it->library);
            g_loaded.erase(it);
        }
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
