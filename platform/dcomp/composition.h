// The composition module's own interfaces, beside the composition interfaces of <dcomp.h>.
//
// There is no compositor on this platform: devices, targets and visuals keep their trees in
// memory. These interfaces read those trees back (every object of the module answers the one for
// its kind through QueryInterface), and two exported counters tell what the module has done.
#pragma once

#include <dcomp.h>

// A visual's place in its tree.
TESSALY_DEFINE_IID(ICompositionVisualNode, 0xd48465e9, 0xf41f, 0x470e, 0x9f, 0x9a, 0x58, 0x48, 0x88, 0xa0,
                   0x50, 0x13)
struct ICompositionVisualNode : IUnknown {
    // The children, from the back of the z-order (index 0) to the front.
    STDMETHOD_(UINT, GetChildCount)() PURE;
    // E_INVALIDARG for an index past the last child.
    STDMETHOD(GetChild)(UINT index, IDCompositionVisual** child) PURE;
    // S_FALSE, with null, for a visual without a parent.
    STDMETHOD(GetParent)(IDCompositionVisual** parent) PURE;
    // Whether the visual is the root of a target.
    STDMETHOD_(BOOL, IsRoot)() PURE;
};

// What a target is bound to.
TESSALY_DEFINE_IID(ICompositionTargetNode, 0x3b202ce9, 0xc808, 0x4aab, 0x81, 0x54, 0x6b, 0x8c, 0xed, 0xf6,
                   0xa4, 0x9a)
struct ICompositionTargetNode : IUnknown {
    STDMETHOD_(HWND, GetWindow)() PURE;
    STDMETHOD_(BOOL, IsTopmost)() PURE;
    // S_FALSE, with null, for a target without a root.
    STDMETHOD(GetRoot)(IDCompositionVisual** root) PURE;
};

// What a device has done.
TESSALY_DEFINE_IID(ICompositionDeviceState, 0xba125717, 0xbf6e, 0x4c18, 0xb2, 0x93, 0x22, 0x34, 0xac, 0x97,
                   0x7c, 0x51)
struct ICompositionDeviceState : IUnknown {
    STDMETHOD_(ULONG, GetCommitCount)() PURE;
};

// The module's counters, exported under these names and found with GetProcAddress.
typedef long (*PFN_CompositionCounter)();
// The devices, targets and visuals alive now.
inline constexpr char kCompositionLiveObjectsExport[] = "CompositionLiveObjects";
// How many times DCompositionCreateDevice2 has been called.
inline constexpr char kCompositionDeviceRequestsExport[] = "CompositionDeviceRequests";

// A window already holds a target of the same kind (topmost or not).
#define DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED ((HRESULT)0x88980800L)
