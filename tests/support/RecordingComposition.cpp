// The recording composition device: each object writes its calls to the shared log and holds
// nothing of the others, so the log shows exactly what the caller made, called and released.
#include "RecordingComposition.h"

#include <wrl/implements.h>

#include <sstream>

namespace recording {

namespace {

using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;

// The next scripted result of a method, S_OK when none is queued.
HRESULT Next(Log& log, const std::string& method) {
    auto it = log.results.find(method);
    if (it == log.results.end() || it->second.empty()) return S_OK;
    const HRESULT hr = it->second.front();
    it->second.pop_front();
    return hr;
}

// An object's name: its letter and its number ("t1", "v2").
std::string Numbered(const char* letter, int number) {
    std::string name = letter;
    name += std::to_string(number);
    return name;
}

// What every recorded object shares: its name, the log, and its place in the live count.
class Recorded {
public:
    Recorded(std::shared_ptr<Log> log, std::string name) : log_(std::move(log)), name_(std::move(name)) {
        ++log_->live;
    }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;
    ~Recorded() {
        log_->calls.push_back("~" + name_);
        --log_->live;
    }
    const std::string& Name() const { return name_; }

protected:
    void Record(const std::string& call) { log_->calls.push_back(call); }
    HRESULT Result(const std::string& method) { return Next(*log_, method); }
    Log& TheLog() { return *log_; }
    const std::shared_ptr<Log>& SharedLog() const { return log_; }

private:
    std::shared_ptr<Log> log_;
    std::string name_;
};

class Visual final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionVisual>,
                     public Recorded {
public:
    using Recorded::Recorded;

    STDMETHOD(AddVisual)
    (IDCompositionVisual* visual, BOOL insertAbove, IDCompositionVisual* referenceVisual) override {
        Record(Name() + ".AddVisual(" + NameOf(visual) + "," + std::to_string(insertAbove) + "," +
               NameOf(referenceVisual) + ")");
        return Result("AddVisual");
    }
    STDMETHOD(RemoveAllVisuals)() override {
        Record(Name() + ".RemoveAllVisuals");
        return Result("RemoveAllVisuals");
    }

    // A visual's name: its own for a recording visual, "null", or "foreign".
    static std::string NameOf(IDCompositionVisual* visual) {
        if (visual == nullptr) return "null";
        auto* own = dynamic_cast<Visual*>(visual);
        return own != nullptr ? own->Name() : "foreign";
    }
};

class Target final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionTarget>,
                     public Recorded {
public:
    using Recorded::Recorded;

    STDMETHOD(SetRoot)(IDCompositionVisual* visual) override {
        Record(Name() + ".SetRoot(" + Visual::NameOf(visual) + ")");
        return Result("SetRoot");
    }
};

class Device final : public RuntimeClass<RuntimeClassFlags<ClassicCom>, IDCompositionDevice>,
                     public Recorded {
public:
    explicit Device(std::shared_ptr<Log> log) : Recorded(std::move(log), "device") {}

    STDMETHOD(Commit)() override {
        Record("Commit");
        return Result("Commit");
    }
    STDMETHOD(CreateTargetForHwnd)(HWND hwnd, BOOL topmost, IDCompositionTarget** target) override {
        Record("CreateTargetForHwnd(" + WindowName(hwnd) + "," + std::to_string(topmost) + ")");
        if (target == nullptr) return E_POINTER;
        const HRESULT hr = Result("CreateTargetForHwnd");
        if (FAILED(hr)) return hr;
        *target = Make<Target>(SharedLog(), Numbered("t", ++targets_)).Detach();
        return *target != nullptr ? hr : E_OUTOFMEMORY;
    }
    STDMETHOD(CreateVisual)(IDCompositionVisual** visual) override {
        Record("CreateVisual");
        if (visual == nullptr) return E_POINTER;
        const HRESULT hr = Result("CreateVisual");
        if (FAILED(hr)) return hr;
        *visual = Make<Visual>(SharedLog(), Numbered("v", ++visuals_)).Detach();
        return *visual != nullptr ? hr : E_OUTOFMEMORY;
    }

private:
    std::string WindowName(HWND hwnd) {
        if (hwnd == nullptr) return "null";
        if (hwnd == TheLog().window) return "hwnd";
        std::ostringstream out;
        out << std::hex << "0x" << reinterpret_cast<uintptr_t>(hwnd);
        return out.str();
    }

    int targets_ = 0;
    int visuals_ = 0;
};

}  // namespace

ComPtr<IDCompositionDevice> MakeDevice(std::shared_ptr<Log> log) {
    return Make<Device>(std::move(log));
}

}  // namespace recording
