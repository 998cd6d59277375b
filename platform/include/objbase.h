// COM basics: GUIDs, IUnknown, apartment initialisation and the task allocator.
#pragma once
#include <windows.h>

#include <cstring>

typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID, IID, CLSID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b; }

// Associates an interface identifier with an interface type, as __uuidof does.
template <typename T>
struct InterfaceId;
#define TESSALY_DEFINE_IID(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)              \
    struct Interface;                                                                           \
    template <>                                                                                 \
    struct InterfaceId<Interface> {                                                             \
        static constexpr GUID value{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};             \
    };                                                                                          \
    inline constexpr GUID IID_##Interface = InterfaceId<Interface>::value;
#define __uuidof(T) (InterfaceId<std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<decltype(T)>>>>::value)
#define IID_PPV_ARGS(pp) InterfaceId<std::remove_pointer_t<std::remove_cvref_t<decltype(*(pp))>>>::value, reinterpret_cast<void**>(pp)

#include <type_traits>

#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define IFACEMETHODIMP STDMETHODIMP
#define IFACEMETHODIMP_(type) STDMETHODIMP_(type)

TESSALY_DEFINE_IID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

    template <typename Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(InterfaceId<Q>::value, reinterpret_cast<void**>(pp));
    }

protected:
    ~IUnknown() = default;
};

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

// Marks the calling thread as a COM apartment of the given model. Only the UI thread uses COM here.
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize();
// The COM task allocator: memory handed between a COM server and its caller.
LPVOID WINAPI CoTaskMemAlloc(size_t cb);
void WINAPI CoTaskMemFree(LPVOID pv);
