// Counted COM references: Microsoft::WRL::ComPtr.
#pragma once

#include <objbase.h>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Microsoft::WRL {

template <typename T>
class ComPtr;

namespace Details {

// What &comPtr yields: the address of the pointer after releasing what it held, so that an out
// parameter never overwrites (and leaks) a held reference.
template <typename T>
class ComPtrRef {
public:
    using InterfaceType = typename T::InterfaceType;

    // Holds a non-owning pointer to the ComPtr whose & was taken, so it is valid only while that
    // ComPtr lives; it takes no reference of its own.
    explicit ComPtrRef(T* ptr) : ptr_(ptr) {}
    // Converting to InterfaceType** releases the held object first. Passing &p as an out parameter
    // therefore leaves the slot null before the callee writes a new reference into it.
    operator InterfaceType**() { return ptr_->ReleaseAndGetAddressOf(); }
    operator void**() { return reinterpret_cast<void**>(ptr_->ReleaseAndGetAddressOf()); }
    // Applying * to &p reads the held pointer without releasing it.
    InterfaceType* operator*() { return ptr_->Get(); }
    // Gives As the ComPtr itself, so As(&p) can assign through it.
    T* Self() const { return ptr_; }

private:
    T* ptr_;
};

}  // namespace Details

template <typename T>
class ComPtr {
public:
    using InterfaceType = T;

    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(U* other) noexcept : ptr_(other) {
        InternalAddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { InternalAddRef(); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) noexcept : ptr_(other.Get()) {
        InternalAddRef();
    }
    // Moving leaves the source empty and does not change the count.
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& other) noexcept : ptr_(other.Detach()) {}
    ~ComPtr() { InternalRelease(); }

    // Each assignment takes the new reference before it lets go of the old one, so assigning an
    // object that only this pointer keeps alive is safe.
    ComPtr& operator=(std::nullptr_t) noexcept {
        // InternalRelease nulls ptr_ before calling Release, so this pointer is already empty
        // while the object is being destroyed.
        InternalRelease();
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr& operator=(U* other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr& operator=(const ComPtr<U>& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        // Self-move keeps the reference. Example: p holds A, the temporary takes A and leaves p
        // empty, the swap puts A back, and the emptied temporary releases nothing.
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr& operator=(ComPtr<U>&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    void Swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

    T* Get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    // Nothing is released here, so a pointer written through this address replaces a held one
    // without its Release; use ReleaseAndGetAddressOf or & when p may hold a reference.
    T* const* GetAddressOf() const noexcept { return &ptr_; }
    T** GetAddressOf() noexcept { return &ptr_; }
    T** ReleaseAndGetAddressOf() noexcept {
        InternalRelease();
        return &ptr_;
    }
    // & is overloaded, so &p is not a ComPtr*; std::addressof gives the real address.
    Details::ComPtrRef<ComPtr<T>> operator&() noexcept { return Details::ComPtrRef<ComPtr<T>>(this); }

    // Takes over a reference the caller owns, releasing the one held.
    void Attach(T* other) noexcept {
        T* old = std::exchange(ptr_, other);
        if (old != nullptr) old->Release();
    }
    // Hands the held reference to the caller.
    T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
    // Returns the count that Release reported, or 0 when nothing was held.
    unsigned long Reset() noexcept { return InternalRelease(); }

    // On an empty pointer this writes null and still returns S_OK.
    HRESULT CopyTo(T** out) const noexcept {
        if (out == nullptr) return E_POINTER;
        InternalAddRef();
        *out = ptr_;
        return S_OK;
    }
    HRESULT CopyTo(REFIID riid, void** out) const noexcept {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // Unlike the T** overload, an empty pointer gives E_POINTER here, with *out set to null.
        if (ptr_ == nullptr) return E_POINTER;
        return ptr_->QueryInterface(riid, out);
    }
    template <typename U>
    HRESULT CopyTo(U** out) const noexcept {
        return CopyTo(InterfaceId<U>::value, reinterpret_cast<void**>(out));
    }

    template <typename U>
    HRESULT As(ComPtr<U>* other) const noexcept {
        if (other == nullptr) return E_POINTER;
        if (ptr_ == nullptr) {
            *other = nullptr;
            return E_POINTER;
        }
        // The query fills a local, so *other changes only on success and keeps its old value on
        // failure.
        ComPtr<U> result;
        HRESULT hr =
            ptr_->QueryInterface(InterfaceId<U>::value, reinterpret_cast<void**>(result.GetAddressOf()));
        if (SUCCEEDED(hr)) *other = std::move(result);
        return hr;
    }
    template <typename U>
    HRESULT As(Details::ComPtrRef<ComPtr<U>> other) const noexcept {
        // Lets As(&q) write into q.
        return As(other.Self());
    }

private:
    void InternalAddRef() const noexcept {
        if (ptr_ != nullptr) ptr_->AddRef();
    }
    unsigned long InternalRelease() noexcept {
        T* old = std::exchange(ptr_, nullptr);
        return old != nullptr ? old->Release() : 0;
    }

    T* ptr_ = nullptr;
};

template <typename T, typename U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept {
    // Both sides are converted to IUnknown* and compared by address; no QueryInterface call is
    // made.
    return static_cast<IUnknown*>(a.Get()) == static_cast<IUnknown*>(b.Get());
}
template <typename T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) noexcept {
    return a.Get() == nullptr;
}

}  // namespace Microsoft::WRL
