// Handler objects made from a function: Microsoft::WRL::Callback.
#pragma once

#include <objbase.h>
#include <wrl/implements.h>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace Microsoft::WRL {

namespace Details {

// The arguments of a handler interface's one Invoke method.
template <typename Method>
struct InvokeSignature;
template <typename I, typename... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE I::*)(Args...)> {
    template <typename Delegate>
    class Handler : public RuntimeClass<RuntimeClassFlags<ClassicCom>, I> {
    public:
        explicit Handler(Delegate delegate) : delegate_(std::move(delegate)) {}

        // A C++ exception must not unwind into the runtime that called us: it becomes an HRESULT.
        STDMETHOD(Invoke)(Args... args) override {
            try {
                return delegate_(args...);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            } catch (...) {
                return E_UNEXPECTED;
            }
        }

    private:
        Delegate delegate_;
    };
};

template <typename I>
using InvokeOf = InvokeSignature<decltype(&I::Invoke)>;

}  // namespace Details

// A counted handler object whose Invoke calls the given function object with the runtime's
// arguments and returns its HRESULT. Empty when memory runs out.
template <typename I, typename Delegate>
ComPtr<I> Callback(Delegate&& delegate) {
    using Impl = typename Details::InvokeOf<I>::template Handler<std::decay_t<Delegate>>;
    return Make<Impl>(std::forward<Delegate>(delegate));
}

// A counted handler object that calls a member function on an object it does not own.
template <typename I, typename Object, typename Member,
          typename = std::enable_if_t<std::is_member_function_pointer_v<Member>>>
ComPtr<I> Callback(Object* object, Member member) {
    return Callback<I>([object, member](auto... args) -> HRESULT { return (object->*member)(args...); });
}

}  // namespace Microsoft::WRL
