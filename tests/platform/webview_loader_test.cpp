// The loader's failure roads, each made real on disk beside the test executable: no engine
// module, a module that is not a shared library, and a library without the engine's entry point.
// Also the module rule's list of libraries to open before a module.
#include <WebView2.h>
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <wrl.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

using Microsoft::WRL::Callback;
using Microsoft::WRL::ComPtr;

namespace {

namespace fs = std::filesystem;

fs::path ExecutableDirectory() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Places files where the loader looks for the engine module, and takes them away again.
class LoaderRoads : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = ExecutableDirectory() / "TessalyWebView.so";
        ASSERT_FALSE(fs::exists(module_)) << "this test needs a directory without an engine module";
        ASSERT_FALSE(fs::exists(ExecutableDirectory() / ".." / "lib" / "tessalyapp" / "TessalyWebView.so"));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(module_, ignored);
    }

    // Starts an environment; the handler must never be called on any road here, and the
    // loader must keep no reference to it.
    HRESULT Start() {
        int calls = 0;
        auto handler = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [&calls](HRESULT, ICoreWebView2Environment*) { return ++calls, S_OK; });
        const HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler.Get());
        for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(calls, 0);
        handler->AddRef();
        EXPECT_EQ(handler->Release(), 1u);
        return hr;
    }

    fs::path module_;
};

TEST_F(LoaderRoads, EachMissingOrUnusableModuleFailsTheStartAtOnce) {
    EXPECT_EQ(Start(), static_cast<HRESULT>(0x80070002)) << "no engine module";

    std::ofstream(module_) << "This is not a shared library.\n";
    EXPECT_EQ(Start(), HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)) << "a module that is not an ELF file";
    fs::remove(module_);

    // A real shared library, already loaded by this process, that lacks the entry point.
    Dl_info glib{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&g_free), &glib), 0);
    fs::create_symlink(fs::canonical(glib.dli_fname), module_);
    EXPECT_EQ(Start(), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)) << "a library without the entry point";
    fs::remove(module_);

    EXPECT_EQ(Start(), static_cast<HRESULT>(0x80070002)) << "nothing is remembered from the failed loads";
    EXPECT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

bool IsOpen(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// The list beside a module names libraries by soname; they are open once the module is. Comments,
// blank lines, names that cannot be opened and anything with a directory are passed over, and a
// list beside a module that is not there opens nothing.
TEST(ModuleList, TheLibrariesItNamesAreOpenedBeforeTheModule) {
    const fs::path dir = ExecutableDirectory();
    const fs::path module = dir / "ListedProbe.so";
    ASSERT_FALSE(IsOpen("libsqlite3.so.0")) << "this test needs libraries the process has not opened";
    ASSERT_FALSE(IsOpen("libxml2.so.2"));
    ASSERT_FALSE(IsOpen(TESSALY_MODULE_WITHOUT_ENTRY));

    std::ofstream(dir / "ListedAbsent.preload") << "libxml2.so.2\n";
    EXPECT_EQ(LoadLibraryExW(L"ListedAbsent.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(IsOpen("libxml2.so.2")) << "a list without its module";
    fs::remove(dir / "ListedAbsent.preload");

    fs::remove(module);
    fs::copy_file(TESSALY_MODULE_WITHOUT_ENTRY, module);
    std::ofstream(dir / "ListedProbe.preload")
        << "# comment\n\n   libsqlite3.so.0 \r\nlibno-such-library.so.0\nlibxml2.so.2 later\n"
        << TESSALY_MODULE_WITHOUT_ENTRY << "\n";
    HMODULE loaded = LoadLibraryExW(L"ListedProbe.dll", nullptr, 0);
    EXPECT_NE(loaded, nullptr);
    EXPECT_TRUE(IsOpen("libsqlite3.so.0"));
    EXPECT_FALSE(IsOpen("libxml2.so.2")) << "a name with a word other than self";
    EXPECT_FALSE(IsOpen(TESSALY_MODULE_WITHOUT_ENTRY)) << "a path in the list";
    if (loaded != nullptr) {
        EXPECT_TRUE(FreeLibrary(loaded));
    }
    fs::remove(module);
    fs::remove(dir / "ListedProbe.preload");
}

// A library the list marks "self" binds the name its data refers to in itself, although a
// library opened with the program's libraries defines the same name.
TEST(ModuleList, ALibraryMarkedSelfBindsItsOwnNamesInItself) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's runtime refuses that binding, so the word changes nothing there; and as it
    // calls dlopen on the loader's behalf, the probe is not found by name beside the executable.
    GTEST_SKIP() << "no self-binding under a sanitizer";
#endif
    const fs::path dir = ExecutableDirectory();
    const fs::path module = dir / "SelfListed.so";
    ASSERT_FALSE(IsOpen("tessaly_bind_self.so")) << "this test needs a probe the process has not opened";
    ASSERT_NE(dlopen(TESSALY_BIND_GLOBAL, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();

    fs::remove(module);
    fs::copy_file(TESSALY_MODULE_WITHOUT_ENTRY, module);
    std::ofstream(dir / "SelfListed.preload") << "tessaly_bind_self.so self\n";
    HMODULE loaded = LoadLibraryExW(L"SelfListed.dll", nullptr, 0);
    EXPECT_NE(loaded, nullptr);
    void* probe = dlopen("tessaly_bind_self.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(probe, nullptr) << "the marked library was not opened";
    auto* pointer = static_cast<int**>(dlsym(probe, "tessaly_bind_pointer"));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(**pointer, 1) << "bound to the definition opened with the program's libraries";
    dlclose(probe);
    if (loaded != nullptr) {
        EXPECT_TRUE(FreeLibrary(loaded));
    }
    fs::remove(module);
    fs::remove(dir / "SelfListed.preload");
}

}  // namespace
