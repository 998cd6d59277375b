// The composition module, loaded by name as the program loads it: its entry point, targets bound to
// windows, visual trees in z-order, and lifetimes that leave nothing behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <wrl.h>

#include "dcomp/composition.h"

#include <initializer_list>
#include <vector>

using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

namespace {

// A visual of some other implementation, which the module's trees cannot hold.
class ForeignVisual : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionVisual> {
public:
    // Both methods accept anything and do nothing, so each E_INVALIDARG the tests below get when
    // they pass this visual comes from the module's own check, not from this object.
    STDMETHOD(AddVisual)(IDCompositionVisual*, BOOL, IDCompositionVisual*) override { return S_OK; }
    STDMETHOD(RemoveAllVisuals)() override { return S_OK; }
};

// Turns a number into a window handle, so targets can be bound to distinct windows without
// creating any; the tests use these handles only as keys and compare them.
HWND FakeWindow(uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}

// SetUp loads the module, resolves the creation entry point and two counters, and creates one
// device. TearDown releases that device and expects the live-object counter to be back at zero, so
// every test must let go of all it made.
class Composition : public ::testing::Test {
protected:
    void SetUp() override {
        // Default search flags resolve the module by name the way the program does; the failing
        // ASSERT ends the test before anything below runs.
        module_ = LoadLibraryExW(L"dcomp.dll", nullptr, 0);
        ASSERT_NE(module_, nullptr) << "the composition module is missing beside the test";
        create_ = reinterpret_cast<PFN_DCompositionCreateDevice2>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DCompositionCreateDevice2")));
        live_ = reinterpret_cast<PFN_CompositionCounter>(
            reinterpret_cast<void*>(GetProcAddress(module_, kCompositionLiveObjectsExport)));
        requests_ = reinterpret_cast<PFN_CompositionCounter>(
            reinterpret_cast<void*>(GetProcAddress(module_, kCompositionDeviceRequestsExport)));
        // The tests call all three pointers without checking them again.
        ASSERT_TRUE(create_ && live_ && requests_);
        ASSERT_EQ(create_(nullptr, IID_IDCompositionDevice, reinterpret_cast<void**>(device_.GetAddressOf())),
                  S_OK);
    }
    void TearDown() override {
        // The device goes first, so that the counter reports only objects nobody holds any longer.
        device_ = nullptr;
        // Guarded because SetUp can stop before live_ is set.
        if (live_) {
            EXPECT_EQ(live_(), 0) << "an object of the module outlived every reference";
        }
    }

    // Uses EXPECT because ASSERT cannot return from a function that yields a value; on failure the
    // caller gets an empty pointer.
    ComPtr<IDCompositionVisual> NewVisual() {
        ComPtr<IDCompositionVisual> visual;
        EXPECT_EQ(device_->CreateVisual(&visual), S_OK);
        return visual;
    }

    static ComPtr<ICompositionVisualNode> Node(IDCompositionVisual* visual) {
        ComPtr<ICompositionVisualNode> node;
        EXPECT_EQ(
            visual->QueryInterface(IID_ICompositionVisualNode, reinterpret_cast<void**>(node.GetAddressOf())),
            S_OK);
        return node;
    }

    // The returned raw pointers outlive the loop's ComPtr only because the parent holds its
    // children.
    static std::vector<IDCompositionVisual*> Children(IDCompositionVisual* visual) {
        auto node = Node(visual);
        std::vector<IDCompositionVisual*> children;
        for (UINT i = 0; i < node->GetChildCount(); ++i) {
            ComPtr<IDCompositionVisual> child;
            EXPECT_EQ(node->GetChild(i, &child), S_OK);
            children.push_back(child.Get());
        }
        return children;
    }

    static IDCompositionVisual* Parent(IDCompositionVisual* visual) {
        ComPtr<IDCompositionVisual> parent;
        // The result is ignored; a visual without a parent leaves the pointer empty, which Parent
        // returns as null.
        Node(visual)->GetParent(&parent);
        return parent.Get();
    }

    HMODULE module_ = nullptr;
    PFN_DCompositionCreateDevice2 create_ = nullptr;
    PFN_CompositionCounter live_ = nullptr;
    PFN_CompositionCounter requests_ = nullptr;
    ComPtr<IDCompositionDevice> device_;
};

TEST_F(Composition, EntryPointAnswersForTheDeviceAndRefusesEverythingElse) {
    EXPECT_EQ(GetModuleHandleW(L"dcomp.dll"), module_);
    // SetUp has already made one request, so counts are taken relative to this value.
    const long before = requests_();

    struct Case {
        const char* what;
        const IID* iid;
        bool withOut;
        HRESULT expected;
    };
    const Case cases[] = {
        {"device", &IID_IDCompositionDevice, true, S_OK},
        {"IUnknown", &IID_IUnknown, true, S_OK},
        {"the device's state", &IID_ICompositionDeviceState, true, S_OK},
        {"a visual is no device", &IID_IDCompositionVisual, true, E_NOINTERFACE},
        {"null out pointer", &IID_IDCompositionDevice, false, E_POINTER},
    };
    for (const auto& c : cases) {
        // A non-null marker, so the test can tell whether the entry point wrote null on failure.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(create_(nullptr, *c.iid, c.withOut ? &out : nullptr), c.expected) << c.what;
        if (!c.withOut) continue;
        // Success must write an object and failure must write null; the null-out case is skipped
        // since nothing can be written.
        EXPECT_EQ(out == nullptr, FAILED(c.expected)) << c.what;
        // Each object obtained is released again, so the live count below is back to the fixture's
        // device alone.
        if (out) static_cast<IUnknown*>(out)->Release();
    }
    // Every call counts as a request, even the refused ones: five cases add five.
    EXPECT_EQ(requests_(), before + static_cast<long>(std::size(cases)));
    EXPECT_EQ(live_(), 1) << "only the fixture's device is left";

    // A rendering device is not needed here, and one given is not kept.
    ComPtr<IDCompositionVisual> anything = NewVisual();
    ComPtr<IDCompositionDevice> second;
    EXPECT_EQ(
        create_(anything.Get(), IID_IDCompositionDevice, reinterpret_cast<void**>(second.GetAddressOf())),
        S_OK);
    // Release returns the new count; after an AddRef, a result of 1 means only `anything` still
    // holds the visual, so the device did not keep the first argument.
    anything->AddRef();
    EXPECT_EQ(anything->Release(), 1u);
}

TEST_F(Composition, AWindowHoldsOneTargetOfEachKind) {
    const HWND window = FakeWindow(0x1000);
    ComPtr<IDCompositionTarget> topmost, duplicate, below, elsewhere;
    ASSERT_EQ(device_->CreateTargetForHwnd(window, TRUE, &topmost), S_OK);
    ComPtr<ICompositionTargetNode> node;
    ASSERT_EQ(topmost.As(&node), S_OK);
    EXPECT_EQ(node->GetWindow(), window);
    EXPECT_TRUE(node->IsTopmost());

    // Another device of the process sees the same windows.
    ComPtr<IDCompositionDevice> other;
    ASSERT_EQ(create_(nullptr, IID_IDCompositionDevice, reinterpret_cast<void**>(other.GetAddressOf())),
              S_OK);
    // Any nonzero flag counts as topmost, so 5 asks for the same kind as the first target and is
    // refused, with the output left null.
    EXPECT_EQ(other->CreateTargetForHwnd(window, 5, &duplicate), DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED);
    EXPECT_EQ(duplicate, nullptr);
    // The non-topmost kind is tracked apart, so the same window takes a second target.
    EXPECT_EQ(device_->CreateTargetForHwnd(window, FALSE, &below), S_OK);
    EXPECT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x2000), TRUE, &elsewhere), S_OK);

    // Released, the window is free for a new target of that kind.
    topmost = nullptr;
    // The node is a second reference to the same target; the window is free only once both are
    // gone.
    node = nullptr;
    EXPECT_EQ(other->CreateTargetForHwnd(window, TRUE, &duplicate), S_OK);

    // A null window is refused and the output stays null.
    EXPECT_EQ(device_->CreateTargetForHwnd(nullptr, TRUE, &topmost), E_INVALIDARG);
    EXPECT_EQ(topmost, nullptr);
    EXPECT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x3000), TRUE, nullptr), E_POINTER);
    EXPECT_EQ(device_->CreateVisual(nullptr), E_POINTER);
}

// Children are kept from the back to the front: "above" a reference is right in front of it, and
// with no reference in front of all children (or behind all of them).
TEST_F(Composition, AddVisualPlacesEachChildNextToItsReference) {
    // Trace: after a, b and c the order is c,a,b; d above a goes right in front of a (c,a,d,b); e
    // below a goes right behind it (c,e,a,d,b).
    auto root = NewVisual();
    auto a = NewVisual(), b = NewVisual(), c = NewVisual(), d = NewVisual(), e = NewVisual();
    struct Step {
        IDCompositionVisual* child;
        BOOL above;
        IDCompositionVisual* reference;
        std::vector<IDCompositionVisual*> expected;
    };
    const Step steps[] = {
        {a.Get(), TRUE, nullptr, {a.Get()}},
        {b.Get(), TRUE, nullptr, {a.Get(), b.Get()}},
        {c.Get(), FALSE, nullptr, {c.Get(), a.Get(), b.Get()}},
        {d.Get(), TRUE, a.Get(), {c.Get(), a.Get(), d.Get(), b.Get()}},
        {e.Get(), FALSE, a.Get(), {c.Get(), e.Get(), a.Get(), d.Get(), b.Get()}},
    };
    for (const auto& s : steps) {
        ASSERT_EQ(root->AddVisual(s.child, s.above, s.reference), S_OK);
        EXPECT_EQ(Children(root.Get()), s.expected);
        EXPECT_EQ(Parent(s.child), root.Get());
    }
    EXPECT_EQ(Parent(root.Get()), nullptr);
    ComPtr<IDCompositionVisual> none;
    // Five children occupy indices 0 to 4, so 5 is out of range.
    EXPECT_EQ(Node(root.Get())->GetChild(5, &none), E_INVALIDARG);
}

TEST_F(Composition, AddVisualRefusesWhatWouldBreakTheTree) {
    auto root = NewVisual(), child = NewVisual(), grandchild = NewVisual();
    auto otherParent = NewVisual(), free = NewVisual(), targetRoot = NewVisual();
    auto foreign = Make<ForeignVisual>();
    ASSERT_EQ(root->AddVisual(child.Get(), TRUE, nullptr), S_OK);
    ASSERT_EQ(child->AddVisual(grandchild.Get(), TRUE, nullptr), S_OK);
    ComPtr<IDCompositionTarget> target;
    ASSERT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x1000), TRUE, &target), S_OK);
    ASSERT_EQ(target->SetRoot(targetRoot.Get()), S_OK);

    struct Case {
        const char* what;
        IDCompositionVisual* parent;
        IDCompositionVisual* visual;
        IDCompositionVisual* reference;
    };
    // Each case is refused without touching the parent's children, which the snapshot taken before
    // the call checks.
    const Case cases[] = {
        {"null visual", otherParent.Get(), nullptr, nullptr},
        {"already a child elsewhere", otherParent.Get(), child.Get(), nullptr},
        {"already a child here", root.Get(), child.Get(), nullptr},
        {"a target's root", otherParent.Get(), targetRoot.Get(), nullptr},
        {"itself", root.Get(), root.Get(), nullptr},
        {"its own ancestor", grandchild.Get(), root.Get(), nullptr},
        {"reference that is not a child", root.Get(), free.Get(), grandchild.Get()},
        {"another implementation's visual", root.Get(), foreign.Get(), nullptr},
        {"another implementation's reference", root.Get(), free.Get(), foreign.Get()},
    };
    for (const auto& c : cases) {
        const auto before = Children(c.parent);
        EXPECT_EQ(c.parent->AddVisual(c.visual, TRUE, c.reference), E_INVALIDARG) << c.what;
        EXPECT_EQ(Children(c.parent), before) << c.what;
    }
    // After all the refusals the existing links are unchanged and the free visual is still free.
    EXPECT_EQ(Parent(child.Get()), root.Get());
    EXPECT_EQ(Parent(free.Get()), nullptr);
}

TEST_F(Composition, RemoveAllVisualsFreesTheChildrenForAnotherParent) {
    auto root = NewVisual(), a = NewVisual(), b = NewVisual(), grandchild = NewVisual();
    ASSERT_EQ(root->AddVisual(a.Get(), TRUE, nullptr), S_OK);
    ASSERT_EQ(root->AddVisual(b.Get(), TRUE, nullptr), S_OK);
    ASSERT_EQ(a->AddVisual(grandchild.Get(), TRUE, nullptr), S_OK);

    EXPECT_EQ(root->RemoveAllVisuals(), S_OK);
    EXPECT_TRUE(Children(root.Get()).empty());
    EXPECT_EQ(Parent(a.Get()), nullptr);
    EXPECT_EQ(Parent(b.Get()), nullptr);
    EXPECT_EQ(Parent(grandchild.Get()), a.Get()) << "only the direct children are removed";
    EXPECT_EQ(b->AddVisual(a.Get(), TRUE, nullptr), S_OK);
    EXPECT_EQ(root->RemoveAllVisuals(), S_OK) << "nothing to remove is no error";
}

TEST_F(Composition, TargetTakesOneFreeRootAndGivesItBack) {
    auto first = NewVisual(), second = NewVisual(), child = NewVisual();
    ASSERT_EQ(first->AddVisual(child.Get(), TRUE, nullptr), S_OK);
    ComPtr<IDCompositionTarget> target, otherTarget;
    ASSERT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x1000), TRUE, &target), S_OK);
    ASSERT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x2000), TRUE, &otherTarget), S_OK);
    ComPtr<ICompositionTargetNode> node;
    ASSERT_EQ(target.As(&node), S_OK);
    ComPtr<IDCompositionVisual> root;
    // Without a root, GetRoot returns S_FALSE and writes null.
    EXPECT_EQ(node->GetRoot(&root), S_FALSE);
    EXPECT_EQ(root, nullptr);

    EXPECT_EQ(target->SetRoot(first.Get()), S_OK);
    // Setting the current root again succeeds; only another target's root is refused.
    EXPECT_EQ(target->SetRoot(first.Get()), S_OK) << "the same root again";
    EXPECT_TRUE(Node(first.Get())->IsRoot());
    EXPECT_EQ(node->GetRoot(&root), S_OK);
    EXPECT_EQ(root, first);
    EXPECT_EQ(otherTarget->SetRoot(first.Get()), E_INVALIDARG) << "a root of another target";
    EXPECT_EQ(target->SetRoot(child.Get()), E_INVALIDARG) << "a child";
    EXPECT_EQ(target->SetRoot(Make<ForeignVisual>().Get()), E_INVALIDARG);
    EXPECT_EQ(node->GetRoot(&root), S_OK);
    EXPECT_EQ(root, first) << "a refused root changes nothing";

    // A new root frees the old one; null removes the root.
    EXPECT_EQ(target->SetRoot(second.Get()), S_OK);
    EXPECT_FALSE(Node(first.Get())->IsRoot());
    EXPECT_EQ(otherTarget->SetRoot(first.Get()), S_OK);
    // Removing the root leaves the target rootless, which GetRoot again reports with S_FALSE.
    EXPECT_EQ(target->SetRoot(nullptr), S_OK);
    EXPECT_FALSE(Node(second.Get())->IsRoot());
    EXPECT_EQ(node->GetRoot(&root), S_FALSE);
}

// The tree holds what it shows: a target its root, a visual its children. Letting go of the top
// frees everything beneath that nobody else holds.
TEST_F(Composition, TreesKeepTheirVisualsAliveUntilReleased) {
    ComPtr<IDCompositionTarget> target;
    ASSERT_EQ(device_->CreateTargetForHwnd(FakeWindow(0x1000), TRUE, &target), S_OK);
    {
        // These local references end with the block; from then on only the tree holds the visuals.
        auto root = NewVisual(), child = NewVisual(), grandchild = NewVisual();
        ASSERT_EQ(target->SetRoot(root.Get()), S_OK);
        ASSERT_EQ(root->AddVisual(child.Get(), TRUE, nullptr), S_OK);
        ASSERT_EQ(child->AddVisual(grandchild.Get(), TRUE, nullptr), S_OK);
    }
    // Device, target, root, child and grandchild make five.
    EXPECT_EQ(live_(), 5) << "device, target and three visuals";
    ASSERT_EQ(device_->Commit(), S_OK);
    ComPtr<ICompositionDeviceState> state;
    ASSERT_EQ(device_.As(&state), S_OK);
    // The state interface reads the same device's commit counter; one Commit gives one.
    EXPECT_EQ(state->GetCommitCount(), 1u);

    // A parent that goes while its child is held elsewhere leaves the child free.
    ComPtr<IDCompositionVisual> root, child;
    ComPtr<ICompositionTargetNode> node;
    ASSERT_EQ(target.As(&node), S_OK);
    ASSERT_EQ(node->GetRoot(&root), S_OK);
    ASSERT_EQ(Node(root.Get())->GetChild(0, &child), S_OK);
    // Detaching the root and dropping the last reference frees the root, which unlinks its child;
    // four stay alive: device, target, child and the grandchild the child holds.
    ASSERT_EQ(target->SetRoot(nullptr), S_OK);
    root = nullptr;
    EXPECT_EQ(Parent(child.Get()), nullptr);
    EXPECT_EQ(live_(), 4);

    // Releasing the child also frees the grandchild; node, target and state are the remaining
    // references to the target and the device, so only the fixture's device survives, and TearDown
    // then expects zero.
    child = nullptr;
    node = nullptr;
    target = nullptr;
    state = nullptr;
    EXPECT_EQ(live_(), 1) << "only the device";
}

}  // namespace
