// COM object implementation: Microsoft::WRL::RuntimeClass and Make.
#pragma once

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <new>
#include <utility>

namespace Microsoft::WRL {

enum RuntimeClassType { ClassicCom = 0x2 };

template <unsigned int flags>
struct RuntimeClassFlags {
    static constexpr unsigned int value = flags;
};

namespace Details {

template <typename I>
bool Answers(REFIID riid) {
    return riid == InterfaceId<I>::value;
}

}  // namespace Details

// A counted COM object implementing the listed interfaces. The count starts at one: the
// reference that Make hands to its caller.
template <typename Flags, typename... Interfaces>
class RuntimeClass : public Interfaces... {
    static_assert(Flags::value == ClassicCom, "only classic COM objects are supported");
    static_assert(sizeof...(Interfaces) > 0, "a COM object implements at least one interface");

public:
    RuntimeClass() = default;
    RuntimeClass(const RuntimeClass&) = delete;
    RuntimeClass& operator=(const RuntimeClass&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        if (riid == InterfaceId<IUnknown>::value) {
            *ppvObject = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
        } else {
            // Each listed interface answers for itself; the first match wins.
            ((*ppvObject == nullptr && Details::Answers<Interfaces>(riid)
                  ? (void)(*ppvObject = static_cast<Interfaces*>(this))
                  : (void)0),
             ...);
        }
        if (*ppvObject == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refCount_; }
    STDMETHOD_(ULONG, Release)() override {
        ULONG remaining = --refCount_;
        if (remaining == 0) delete this;
        return remaining;
    }

protected:
    virtual ~RuntimeClass() = default;

private:
    template <typename First, typename...>
    struct Front {
        using type = First;
    };
    using FirstInterface = typename Front<Interfaces...>::type;

    std::atomic<ULONG> refCount_{1};
};

// Creates a COM object and hands back its first reference; empty when memory runs out.
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
    ComPtr<T> object;
    object.Attach(new (std::nothrow) T(std::forward<Args>(args)...));
    return object;
}

}  // namespace Microsoft::WRL
