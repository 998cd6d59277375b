// A composition device for tests: it, its targets and its visuals record every call in order and
// count the objects alive, and a test can make any method fail.
#pragma once

#include <dcomp.h>
#include <wrl/client.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace recording {

// What the device and everything it made did, shared by them all.
//
// Each call is one line. Device calls have no receiver: "CreateTargetForHwnd(hwnd,1)",
// "CreateVisual", "Commit". Targets are named t1, t2 … and visuals v1, v2 … in the order they are
// made, and their calls start with the receiver: "t1.SetRoot(v1)", "v1.AddVisual(v2,1,null)",
// "v2.RemoveAllVisuals". A final release is recorded too: "~v2", "~t1", "~device". The window
// given to the constructor is written "hwnd", null as "null", any other handle in hexadecimal.
struct Log {
    explicit Log(HWND window = nullptr) : window(window) {}

    HWND window;
    std::vector<std::string> calls;
    long live = 0;  // the device, targets and visuals alive now
    // Results to return, oldest first, by method name ("CreateVisual", "SetRoot" …): a failure
    // writes no out value. A method without a queued result succeeds.
    std::map<std::string, std::deque<HRESULT>, std::less<>> results;

    void Fail(const std::string& method, const std::vector<HRESULT>& next) {
        results[method].insert(results[method].end(), next.begin(), next.end());
    }
};

// A new device that records into the log; the log outlives it through a shared reference.
Microsoft::WRL::ComPtr<IDCompositionDevice> MakeDevice(std::shared_ptr<Log> log);

}  // namespace recording
