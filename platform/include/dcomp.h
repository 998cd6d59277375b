// Composition: a device, targets bound to windows, and trees of visuals.
#pragma once
#include <objbase.h>

struct IDCompositionVisual;

// Binds the interface identifier to the type, so IID_PPV_ARGS and __uuidof find it from a
// pointer's type. IsEqualIID compares the numbers byte for byte.
TESSALY_DEFINE_IID(IDCompositionVisual, 0x4d93059d, 0x097b, 0x4651, 0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2,
                   0xf3)
struct IDCompositionVisual : IUnknown {
    // insertAbove and referenceVisual place the new child relative to a sibling already in the
    // tree.
    STDMETHOD(AddVisual)
    (IDCompositionVisual* visual, BOOL insertAbove, IDCompositionVisual* referenceVisual) PURE;
    STDMETHOD(RemoveAllVisuals)() PURE;
};

TESSALY_DEFINE_IID(IDCompositionTarget, 0xeacdd04c, 0x117e, 0x4e17, 0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d,
                   0x89)
struct IDCompositionTarget : IUnknown {
    // Makes the visual the root of the tree shown in the target's window.
    STDMETHOD(SetRoot)(IDCompositionVisual* visual) PURE;
};

TESSALY_DEFINE_IID(IDCompositionDevice, 0xc37ea93a, 0xe7aa, 0x450d, 0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07,
                   0xf3)
struct IDCompositionDevice : IUnknown {
    STDMETHOD(Commit)() PURE;
    // Binds a new target to hwnd. The caller holds the returned reference and must Release it.
    STDMETHOD(CreateTargetForHwnd)(HWND hwnd, BOOL topmost, IDCompositionTarget** target) PURE;
    STDMETHOD(CreateVisual)(IDCompositionVisual** visual) PURE;
};

// The composition module's entry point, looked up by name in "dcomp.dll".
typedef HRESULT(STDMETHODCALLTYPE* PFN_DCompositionCreateDevice2)(IUnknown* renderingDevice, REFIID iid,
                                                                  void** dcompositionDevice);
