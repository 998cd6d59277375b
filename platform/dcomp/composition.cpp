// The composition module (dcomp.so): DCompositionCreateDevice2, which the program finds by name in
// "dcomp.dll", and the objects it makes. A device makes targets bound to windows and visuals that
// hold their children in z-order. There is no compositor here, so the trees live in memory, on the
// UI thread, where composition.h's interfaces read them back.
#include "composition.h"

#include <wrl/implements.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

#define COMPOSITION_EXPORT extern "C" __attribute__((visibility("default")))

namespace composition {

using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

// Runs a method body so that no C++ exception leaves the module: running out of memory while a
// tree grows becomes E_OUTOFMEMORY, and the tree stays as it was.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Counts the module's live objects, so that a test can prove every one was released.
class Counted {
public:
    Counted() { ++live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --live; }

    static inline std::atomic<long> live{0};
};

class Target;

class Visual final
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionVisual, ICompositionVisualNode>,
      private Counted {
public:
    ~Visual() override;

    STDMETHOD(AddVisual)
    (IDCompositionVisual* visual, BOOL insertAbove, IDCompositionVisual* referenceVisual) override;
    STDMETHOD(RemoveAllVisuals)() override;

    STDMETHOD_(UINT, GetChildCount)() override;
    STDMETHOD(GetChild)(UINT index, IDCompositionVisual** child) override;
    STDMETHOD(GetParent)(IDCompositionVisual** parent) override;
    STDMETHOD_(BOOL, IsRoot)() override;

    // The module's own visual behind an interface pointer; null for any other implementation.
    static Visual* FromInterface(IDCompositionVisual* visual);

    // Free to be placed in a tree: neither a child nor a root.
    bool Unattached() const { return parent_ == nullptr && rootOf_ == nullptr; }
    void SetRootOf(Target* target) { rootOf_ = target; }

private:
    bool IsSelfOrAncestor(const Visual* visual) const;

    Visual* parent_ = nullptr;              // the parent holds its children; a child only points back
    Target* rootOf_ = nullptr;              // the target holds its root; the root only points back
    std::vector<ComPtr<Visual>> children_;  // back to front
};

class Target final
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionTarget, ICompositionTargetNode>,
      private Counted {
public:
    // Binds a target to the window, or fails when the window holds one of that kind already.
    static HRESULT Create(HWND hwnd, BOOL topmost, IDCompositionTarget** target);
    Target(HWND hwnd, bool topmost) : hwnd_(hwnd), topmost_(topmost) {}
    ~Target() override;

    STDMETHOD(SetRoot)(IDCompositionVisual* visual) override;

    STDMETHOD_(HWND, GetWindow)() override { return hwnd_; }
    STDMETHOD_(BOOL, IsTopmost)() override { return topmost_ ? TRUE : FALSE; }
    STDMETHOD(GetRoot)(IDCompositionVisual** root) override;

private:
    HWND hwnd_;
    bool topmost_;
    ComPtr<Visual> root_;
};

class Device final
    : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionDevice, ICompositionDeviceState>,
      private Counted {
public:
    STDMETHOD(Commit)() override;
    STDMETHOD(CreateTargetForHwnd)(HWND hwnd, BOOL topmost, IDCompositionTarget** target) override;
    STDMETHOD(CreateVisual)(IDCompositionVisual** visual) override;

    STDMETHOD_(ULONG, GetCommitCount)() override { return commits_; }

private:
    ULONG commits_ = 0;
};

namespace {

// The windows that hold a target, each with its kind: a window has at most one of each.
std::vector<std::pair<HWND, bool>>& BoundWindows() {
    static std::vector<std::pair<HWND, bool>> bound;
    return bound;
}

std::atomic<long> g_deviceRequests{0};

}  // namespace

Visual::~Visual() {
    for (const auto& child : children_) child->parent_ = nullptr;
}

Visual* Visual::FromInterface(IDCompositionVisual* visual) {
    return dynamic_cast<Visual*>(visual);
}

bool Visual::IsSelfOrAncestor(const Visual* visual) const {
    for (const Visual* at = this; at != nullptr; at = at->parent_) {
        if (at == visual) return true;
    }
    return false;
}

// Adds a child next to the reference child: in front of it or behind it; without a reference, in
// front of every child or behind them all. The child must be free (no parent, not a root), made by
// this module, and not this visual or one of its ancestors.
STDMETHODIMP Visual::AddVisual(IDCompositionVisual* visual, BOOL insertAbove,
                               IDCompositionVisual* referenceVisual) {
    return Guarded([&]() -> HRESULT {
        Visual* child = FromInterface(visual);
        if (child == nullptr || !child->Unattached() || IsSelfOrAncestor(child)) return E_INVALIDARG;
        auto at = children_.end();
        if (referenceVisual != nullptr) {
            Visual* reference = FromInterface(referenceVisual);
            at = std::find_if(children_.begin(), children_.end(),
                              [&](const ComPtr<Visual>& c) { return c.Get() == reference; });
            if (reference == nullptr || at == children_.end()) return E_INVALIDARG;
            if (insertAbove) ++at;
        } else if (!insertAbove) {
            at = children_.begin();
        }
        children_.insert(at, ComPtr<Visual>(child));
        child->parent_ = this;
        return S_OK;
    });
}

// Detaches every child; each lives on while someone else holds it.
STDMETHODIMP Visual::RemoveAllVisuals() {
    std::vector<ComPtr<Visual>> removed;
    removed.swap(children_);
    for (const auto& child : removed) child->parent_ = nullptr;
    return S_OK;
}

// Reading the tree back: children in z-order, the parent, whether a root.
STDMETHODIMP_(UINT) Visual::GetChildCount() {
    return static_cast<UINT>(children_.size());
}

STDMETHODIMP Visual::GetChild(UINT index, IDCompositionVisual** child) {
    if (child == nullptr) return E_POINTER;
    *child = nullptr;
    if (index >= children_.size()) return E_INVALIDARG;
    *child = children_[index].Get();
    (*child)->AddRef();
    return S_OK;
}

STDMETHODIMP Visual::GetParent(IDCompositionVisual** parent) {
    if (parent == nullptr) return E_POINTER;
    *parent = parent_;
    if (parent_ == nullptr) return S_FALSE;
    parent_->AddRef();
    return S_OK;
}

STDMETHODIMP_(BOOL) Visual::IsRoot() {
    return rootOf_ != nullptr ? TRUE : FALSE;
}

HRESULT Target::Create(HWND hwnd, BOOL topmost, IDCompositionTarget** target) {
    if (target == nullptr) return E_POINTER;
    *target = nullptr;
    if (hwnd == nullptr) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
        const std::pair<HWND, bool> binding{hwnd, topmost != FALSE};
        auto& bound = BoundWindows();
        if (std::find(bound.begin(), bound.end(), binding) != bound.end())
            return DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED;
        bound.reserve(bound.size() + 1);  // the push below cannot fail once the target exists
        auto made = Microsoft::WRL::Make<Target>(binding.first, binding.second);
        if (!made) return E_OUTOFMEMORY;
        bound.push_back(binding);
        *target = made.Detach();
        return S_OK;
    });
}

Target::~Target() {
    std::erase(BoundWindows(), std::pair<HWND, bool>{hwnd_, topmost_});
    if (root_) root_->SetRootOf(nullptr);
}

// Makes a free visual of this module the root, or removes the root when given null.
STDMETHODIMP Target::SetRoot(IDCompositionVisual* visual) {
    Visual* root = nullptr;
    if (visual != nullptr) {
        root = Visual::FromInterface(visual);
        if (root == nullptr) return E_INVALIDARG;
        if (root == root_.Get()) return S_OK;
        if (!root->Unattached()) return E_INVALIDARG;
    }
    if (root_) root_->SetRootOf(nullptr);
    root_ = root;
    if (root_) root_->SetRootOf(this);
    return S_OK;
}

// The root visual, with a reference for the caller.
STDMETHODIMP Target::GetRoot(IDCompositionVisual** root) {
    if (root == nullptr) return E_POINTER;
    *root = root_.Get();
    if (!root_) return S_FALSE;
    root_->AddRef();
    return S_OK;
}

// Takes the changes made since the last commit. There is no compositor to hand them to: the
// trees are already what the module keeps, so a commit is only counted.
STDMETHODIMP Device::Commit() {
    ++commits_;
    return S_OK;
}

// Binds a new target to the window; the handle is taken as given, as nothing here can check it.
STDMETHODIMP Device::CreateTargetForHwnd(HWND hwnd, BOOL topmost, IDCompositionTarget** target) {
    return Target::Create(hwnd, topmost, target);
}

// A new visual, free to be placed in any tree of the module.
STDMETHODIMP Device::CreateVisual(IDCompositionVisual** visual) {
    if (visual == nullptr) return E_POINTER;
    *visual = nullptr;
    auto made = Microsoft::WRL::Make<Visual>();
    if (!made) return E_OUTOFMEMORY;
    *visual = made.Detach();
    return S_OK;
}

}  // namespace composition

// Creates a device and hands back the requested interface of it. The rendering device is not
// needed (nothing is drawn here) and may be null, as on Windows.
COMPOSITION_EXPORT HRESULT STDMETHODCALLTYPE DCompositionCreateDevice2(IUnknown* renderingDevice, REFIID iid,
                                                                       void** dcompositionDevice) {
    (void)renderingDevice;
    ++composition::g_deviceRequests;
    if (dcompositionDevice == nullptr) return E_POINTER;
    *dcompositionDevice = nullptr;
    auto device = Microsoft::WRL::Make<composition::Device>();
    if (!device) return E_OUTOFMEMORY;
    return device->QueryInterface(iid, dcompositionDevice);
}

// The module's devices, targets and visuals alive now.
COMPOSITION_EXPORT long CompositionLiveObjects() {
    return composition::Counted::live.load();
}

// How many times DCompositionCreateDevice2 has been called, whatever it returned.
COMPOSITION_EXPORT long CompositionDeviceRequests() {
    return composition::g_deviceRequests.load();
}
