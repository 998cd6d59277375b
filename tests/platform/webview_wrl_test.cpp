// Counted references, COM objects and handler callbacks: every reference released exactly once.
#include <gtest/gtest.h>
#include <wrl.h>

#include <stdexcept>

using Microsoft::WRL::Callback;
using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

// Each test interface gets its own IID for QueryInterface; Probe lists none for IUnimplemented, so
// asking for it must fail.
TESSALY_DEFINE_IID(IProbe, 0x1b2c3d01, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01)
struct IProbe : IUnknown {
    STDMETHOD_(int, Id)() PURE;
};
TESSALY_DEFINE_IID(IOther, 0x1b2c3d02, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02)
struct IOther : IUnknown {};
TESSALY_DEFINE_IID(IUnimplemented, 0x1b2c3d03, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03)
struct IUnimplemented : IUnknown {};
TESSALY_DEFINE_IID(IProbeHandler, 0x1b2c3d04, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04)
struct IProbeHandler : IUnknown {
    STDMETHOD(Invoke)(int value, IProbe* sender) PURE;
};

namespace {

// Counts Probe destructor runs; SetUp resets it, so each test sees only its own objects die.
int g_destroyed = 0;

// RuntimeClass supplies IUnknown and answers QueryInterface for IProbe and IOther.
class Probe : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IProbe, IOther> {
public:
    explicit Probe(int id = 0) : id_(id) {}
    ~Probe() override { ++g_destroyed; }
    STDMETHOD_(int, Id)() override { return id_; }
    ComPtr<IProbe> held;  // lets a test build an object that alone keeps another alive

private:
    int id_;
};

// AddRef followed by Release leaves the count unchanged, and Release's return value gives the
// count as it stood.
template <typename T>
ULONG Count(T* object) {
    object->AddRef();
    return object->Release();
}

class WrlTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(WrlTest, MadeObjectLivesExactlyAsLongAsItsReferences) {
    ComPtr<Probe> probe = Make<Probe>(7);
    ASSERT_TRUE(probe);
    EXPECT_EQ(Count(probe.Get()), 1u);
    {
        ComPtr<IProbe> copy = probe;
        // A move hands the reference over without adding one, so the count is 2, not 3.
        ComPtr<IProbe> moved = std::move(copy);
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(Count(probe.Get()), 2u);
        EXPECT_EQ(moved->Id(), 7);
    }
    EXPECT_EQ(Count(probe.Get()), 1u);
    // Reset releases and returns the remaining count, so 0 means the object has just been
    // destroyed.
    EXPECT_EQ(probe.Reset(), 0u);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(probe.Reset(), 0u);  // an empty pointer releases nothing
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(WrlTest, AssignmentTakesTheNewReferenceBeforeReleasingTheOld) {
    // outer is the only owner of inner; assigning inner over outer must keep inner alive.
    ComPtr<Probe> outer = Make<Probe>(1);
    outer->held = Make<Probe>(2);
    ComPtr<IProbe> pointer = outer;
    IProbe* inner = outer->held.Get();
    outer = nullptr;
    // Releasing outer first would destroy it and, through held, inner as well, before inner got
    // its new reference; g_destroyed staying at 1 shows only outer died.
    pointer = inner;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(pointer->Id(), 2);
    EXPECT_EQ(Count(pointer.Get()), 1u);

    pointer = pointer;  // self-assignment keeps the object
    ComPtr<IProbe> same = pointer;
    pointer = same;
    EXPECT_EQ(g_destroyed, 1);
    same = nullptr;
    pointer = nullptr;
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(WrlTest, OutParameterReleasesWhatThePointerHeld) {
    ComPtr<IProbe> pointer = Make<Probe>(1);
    auto fill = [](IProbe** out) {
        *out = Make<Probe>(2).Detach();
        return S_OK;
    };
    // Taking a ComPtr's address releases what it held, so Probe 1 is destroyed and the new object
    // is not leaked.
    fill(&pointer);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(pointer->Id(), 2);
    // Detach gives up ownership without Release and Attach takes it without AddRef, so the count
    // stays 1; Attach over a held object releases the old one.
    IProbe* raw = pointer.Detach();
    EXPECT_EQ(pointer, nullptr);
    ComPtr<IProbe> attached;
    attached.Attach(raw);
    EXPECT_EQ(Count(attached.Get()), 1u);
    attached.Attach(Make<Probe>(3).Detach());
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(WrlTest, InterfacesAnswerWithOneIdentity) {
    ComPtr<IProbe> probe = Make<Probe>(4);
    ComPtr<IOther> other;
    ASSERT_EQ(probe.As(&other), S_OK);
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(probe.As(&a), S_OK);
    ASSERT_EQ(other.As(&b), S_OK);
    EXPECT_EQ(a.Get(), b.Get());
    // Four pointers, probe, other, a and b, each hold one reference to the same object.
    EXPECT_EQ(Count(probe.Get()), 4u);

    ComPtr<IUnimplemented> missing;
    EXPECT_EQ(probe.As(&missing), E_NOINTERFACE);
    EXPECT_EQ(missing, nullptr);
    IOther* copied = nullptr;
    ASSERT_EQ(probe.CopyTo(&copied), S_OK);
    EXPECT_EQ(Count(probe.Get()), 5u);
    copied->Release();
    // A failed QueryInterface must null the out pointer, so it starts non-null.
    void* nothing = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->QueryInterface(IID_IUnimplemented, &nothing), E_NOINTERFACE);
    EXPECT_EQ(nothing, nullptr);
}

TEST_F(WrlTest, CallbackForwardsArgumentsAndResultAndReleasesItsFunctionOnce) {
    // Move-only, and only the instance still holding the pointer counts its destruction, so the
    // count shows whether the captured copy inside the callback was destroyed exactly once.
    struct Tracker {
        int* destroyed;
        explicit Tracker(int* d) : destroyed(d) {}
        Tracker(const Tracker&) = delete;
        Tracker(Tracker&& other) noexcept : destroyed(std::exchange(other.destroyed, nullptr)) {}
        ~Tracker() {
            if (destroyed != nullptr) ++*destroyed;
        }
    };
    int trackerDestroyed = 0;
    int seenValue = 0;
    IProbe* seenSender = nullptr;
    ComPtr<Probe> sender = Make<Probe>(9);
    {
        auto handler = Callback<IProbeHandler>(
            [&, tracker = Tracker(&trackerDestroyed)](int value, IProbe* from) -> HRESULT {
                seenValue = value, seenSender = from;
                return S_FALSE;
            });
        // Both ComPtrs share one callback object; the function and its tracker go only when the
        // last reference ends at the block's close.
        ComPtr<IProbeHandler> second = handler;
        EXPECT_EQ(handler->Invoke(42, sender.Get()), S_FALSE);
        EXPECT_EQ(seenValue, 42);
        EXPECT_EQ(seenSender, sender.Get());
        EXPECT_EQ(trackerDestroyed, 0);
    }
    EXPECT_EQ(trackerDestroyed, 1);
    EXPECT_EQ(Count(sender.Get()), 1u);  // the handler kept no reference to its argument
}

TEST_F(WrlTest, CallbackOnAMemberOfAnObjectItDoesNotOwn) {
    struct Host {
        int calls = 0;
        HRESULT OnEvent(int value, IProbe*) { return calls += value, S_OK; }
    } host;
    // The handler stores the object pointer without owning it, so host must outlive it; declared
    // first in the same scope, host is destroyed after the handler. The calls add 3 and 4 to make
    // 7.
    auto handler = Callback<IProbeHandler>(&host, &Host::OnEvent);
    EXPECT_EQ(handler->Invoke(3, nullptr), S_OK);
    EXPECT_EQ(handler->Invoke(4, nullptr), S_OK);
    EXPECT_EQ(host.calls, 7);
}

TEST_F(WrlTest, ExceptionsNeverCrossInvoke) {
    auto throwsLogic =
        Callback<IProbeHandler>([](int, IProbe*) -> HRESULT { throw std::runtime_error("boom"); });
    auto throwsMemory = Callback<IProbeHandler>([](int, IProbe*) -> HRESULT { throw std::bad_alloc(); });
    // A runtime_error becomes E_UNEXPECTED and bad_alloc becomes E_OUTOFMEMORY, with neither
    // leaving Invoke.
    EXPECT_EQ(throwsLogic->Invoke(0, nullptr), E_UNEXPECTED);
    EXPECT_EQ(throwsMemory->Invoke(0, nullptr), E_OUTOFMEMORY);
}

}  // namespace
