// Composition: the dialog's device creation through the composition module, really absent and
// then really present beside the test, and the view component's visual tree on a recording device.
#include "RecordingComposition.h"
#include "ViewFixture.h"
#include "dcomp/composition.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;
using Microsoft::WRL::ComPtr;

const Calls kBuild{"CreateTargetForHwnd(hwnd,1)", "CreateVisual", "t1.SetRoot(v1)", "CreateVisual",
                   "v1.AddVisual(v2,1,null)"};

class ViewCompositionTest : public ViewFixture {
protected:
    static Calls Take(recording::Log& log) { return std::exchange(log.calls, {}); }
};

TEST_F(ViewCompositionTest, VisualTreeIsBuiltOnceTornDownAndBuiltAnew) {
    WithBrowser([](CTessalyAppDlg& d) {
        auto log = std::make_shared<recording::Log>(d.GetSafeHwnd());
        auto device = recording::MakeDevice(log);
        {
            CHtmlViewComponent view(&d, device.Get(), false);
            TakeCalls();
            view.DestroyVisualTree();
            EXPECT_EQ(Take(*log), Calls{}) << "no tree: not even a commit";

            view.BuildVisualTree();
            EXPECT_EQ(Take(*log), kBuild);
            view.BuildVisualTree();
            EXPECT_EQ(Take(*log), Calls{}) << "built already";

            view.DestroyVisualTree();
            EXPECT_EQ(Take(*log), (Calls{"v2.RemoveAllVisuals", "~v2", "v1.RemoveAllVisuals", "~v1",
                                         "t1.SetRoot(null)", "~t1", "Commit"}));
            view.DestroyVisualTree();
            EXPECT_EQ(Take(*log), Calls{});

            view.BuildVisualTree();  // new target and visuals, on the same device
            EXPECT_EQ(Take(*log), (Calls{"CreateTargetForHwnd(hwnd,1)", "CreateVisual", "t2.SetRoot(v3)",
                                         "CreateVisual", "v3.AddVisual(v4,1,null)"}));
            EXPECT_EQ(log->live, 4);
            EXPECT_EQ(TakeCalls(), Calls{}) << "the browser is not touched";
        }
        // The destructor only lets go, browser visual first, with no composition call.
        EXPECT_EQ(Take(*log), (Calls{"~v4", "~v3", "~t2"}));
        device->AddRef();
        EXPECT_EQ(device->Release(), 1u) << "the component gave its device reference back";
        device = nullptr;
        EXPECT_EQ(log->live, 0);
    });
}

// A creation that fails leaves its reference empty; nothing is then called through it, and the
// next build releases what the failed one left before creating anew.
TEST_F(ViewCompositionTest, FailedCreationsAreNeverCalledThrough) {
    struct Case {
        const char* what;
        std::string method;
        std::vector<HRESULT> results;
        Calls build;
        Calls destroy;
    };
    const Case cases[] = {
        {"no target",
         "CreateTargetForHwnd",
         {E_FAIL},
         {"CreateTargetForHwnd(hwnd,1)", "CreateVisual", "CreateVisual", "v1.AddVisual(v2,1,null)"},
         {"v2.RemoveAllVisuals", "~v2", "v1.RemoveAllVisuals", "~v1", "Commit"}},
        {"no root visual",
         "CreateVisual",
         {E_OUTOFMEMORY},
         {"CreateTargetForHwnd(hwnd,1)", "CreateVisual", "t1.SetRoot(null)", "CreateVisual"},
         {"v1.RemoveAllVisuals", "~v1", "t1.SetRoot(null)", "~t1", "Commit"}},
        {"no browser visual: no tree to destroy",
         "CreateVisual",
         {S_OK, E_OUTOFMEMORY},
         {"CreateTargetForHwnd(hwnd,1)", "CreateVisual", "t1.SetRoot(v1)", "CreateVisual"},
         {}},
    };
    WithBrowser([&](CTessalyAppDlg& d) {
        for (const auto& c : cases) {
            auto log = std::make_shared<recording::Log>(d.GetSafeHwnd());
            {
                CHtmlViewComponent view(&d, recording::MakeDevice(log).Get(), false);
                log->Fail(c.method, c.results);
                view.BuildVisualTree();
                EXPECT_EQ(Take(*log), c.build) << c.what;
                view.DestroyVisualTree();
                EXPECT_EQ(Take(*log), c.destroy) << c.what;
            }
            EXPECT_EQ(log->live, 0) << c.what;
        }

        // A build after a half-made tree releases each leftover as its reference is reused.
        auto log = std::make_shared<recording::Log>(d.GetSafeHwnd());
        CHtmlViewComponent view(&d, recording::MakeDevice(log).Get(), false);
        log->Fail("CreateVisual", {S_OK, E_OUTOFMEMORY});
        view.BuildVisualTree();
        Take(*log);
        view.BuildVisualTree();
        EXPECT_EQ(Take(*log), (Calls{"~t1", "CreateTargetForHwnd(hwnd,1)", "~v1", "CreateVisual",
                                     "t2.SetRoot(v2)", "CreateVisual", "v2.AddVisual(v3,1,null)"}));
    });
}

TEST_F(ViewCompositionTest, WithoutADeviceThereIsNoTree) {
    WithBrowser([](CTessalyAppDlg& d) {
        auto* view = d.FindComponent<CHtmlViewComponent>();
        ASSERT_NE(view, nullptr);
        view->BuildVisualTree();
        view->DestroyVisualTree();
        EXPECT_EQ(TakeCalls(), Calls{});
    });
}

// The module is absent where the module rule looks from this test's directory unless the test
// copies it there: so the same process first finds no module, then finds one. The entry point is
// cached for the rest of the process once found, so this is the only test that loads it.
class CompositionDeviceTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        placed_ = fs::read_symlink("/proc/self/exe").parent_path() / "dcomp.so";
        std::error_code ignored;
        fs::remove(placed_, ignored);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(placed_, ignored);
        ViewFixture::TearDown();
    }
    fs::path placed_;
};

TEST_F(CompositionDeviceTest, LoadedOnceFoundAndRetriedUntilThen) {
    if (GetModuleHandleW(L"dcomp.dll") != nullptr)
        GTEST_SKIP() << "the module was loaded earlier in this process";
    ASSERT_FALSE(fs::exists(placed_.parent_path() / ".." / "lib" / "tessalyapp" / "dcomp.so"));
    CTessalyAppDlg dlg;

    // Absent: every call fails, and each one tries the load again (and looks nothing up).
    for (int i = 0; i < 2; ++i) {
        void* device = reinterpret_cast<void*>(1);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(dlg.CreateCompositionDevice(nullptr, IID_IDCompositionDevice, &device), E_FAIL);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND))
            << "the load was tried, nothing else";
        EXPECT_EQ(device, reinterpret_cast<void*>(1)) << "nothing was written";
    }

    // A module of that name without the entry point: each call looks it up again.
    fs::copy_file(TESSALY_MODULE_WITHOUT_ENTRY, placed_);
    for (int i = 0; i < 2; ++i) {
        void* device = reinterpret_cast<void*>(1);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(dlg.CreateCompositionDevice(nullptr, IID_IDCompositionDevice, &device), E_FAIL);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << "the lookup was tried again";
        EXPECT_EQ(device, reinterpret_cast<void*>(1));
    }
    // The dialog never frees the module; the test does, so that the real one can take its place.
    while (HMODULE stale = GetModuleHandleW(L"dcomp.dll")) ASSERT_TRUE(FreeLibrary(stale));
    fs::remove(placed_);

    // Present: the first call loads it and calls the entry point.
    fs::copy_file(TESSALY_DCOMP_MODULE, placed_);
    ComPtr<IDCompositionDevice> device;
    EXPECT_EQ(dlg.CreateCompositionDevice(nullptr, IID_IDCompositionDevice,
                                          reinterpret_cast<void**>(device.GetAddressOf())),
              S_OK);
    ASSERT_NE(device, nullptr);
    HMODULE module = GetModuleHandleW(L"dcomp.dll");
    ASSERT_NE(module, nullptr);
    auto requests = reinterpret_cast<PFN_CompositionCounter>(
        reinterpret_cast<void*>(GetProcAddress(module, kCompositionDeviceRequestsExport)));
    auto live = reinterpret_cast<PFN_CompositionCounter>(
        reinterpret_cast<void*>(GetProcAddress(module, kCompositionLiveObjectsExport)));
    ASSERT_TRUE(requests && live);
    EXPECT_EQ(requests(), 1);

    // Cached: with the file gone, a load would fail; the next calls make none and reach the
    // entry point, which answers for itself.
    fs::remove(placed_);
    SetLastError(ERROR_SUCCESS);
    void* other = nullptr;
    EXPECT_EQ(dlg.CreateCompositionDevice(nullptr, IID_IDCompositionVisual, &other), E_NOINTERFACE);
    EXPECT_EQ(dlg.CreateCompositionDevice(nullptr, IID_IDCompositionDevice, nullptr), E_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(requests(), 3);

    // The module's device carries the component's tree: a target on the dialog's window (which
    // then holds one), two visuals, and a commit when it is torn down.
    WithBrowser([&](CTessalyAppDlg& d) {
        CHtmlViewComponent view(&d, device.Get(), false);
        view.BuildVisualTree();
        EXPECT_EQ(live(), 4);
        ComPtr<IDCompositionTarget> second;
        EXPECT_EQ(device->CreateTargetForHwnd(d.GetSafeHwnd(), TRUE, &second),
                  DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED);
        view.DestroyVisualTree();
        EXPECT_EQ(live(), 1);
        EXPECT_EQ(device->CreateTargetForHwnd(d.GetSafeHwnd(), TRUE, &second), S_OK);
        ComPtr<ICompositionDeviceState> state;
        ASSERT_EQ(device.As(&state), S_OK);
        EXPECT_EQ(state->GetCommitCount(), 1u);
    });
    device = nullptr;
    EXPECT_EQ(live(), 0);
}

}  // namespace
