// What every browser engine module shares: the host's services, result codes, C++ exceptions
// stopped at the COM boundary, work deferred to the UI thread, live-object counts and event lists.
#pragma once

#include <WebView2.h>
#include <wrl/client.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "webview/host.h"

namespace engine {

// What a closed controller or web view answers to every call.
inline constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Remembers the host's table (the first one handed in wins; the host never changes it).
void SetHost(const TessalyWebViewHost* host);
const TessalyWebViewHost& Host();

// One line on the debugger output, through the host.
void Diagnostic(const std::string& line);

// Runs a COM method body: a C++ exception never unwinds into the caller, it becomes an HRESULT.
template <typename Body>
HRESULT Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Runs a task later on the UI thread, from an idle source on GLib's default main context: never
// inside the call that asks for it. A task that throws is stopped there.
void PostLater(std::function<void()> task);

// Counts the module's live COM objects, so that tests can prove every one was released.
class LiveObject {
public:
    LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
    ~LiveObject();
};
long LiveObjects();

// The handlers subscribed to one event, each under its own token.
template <typename Handler>
class EventList {
public:
    HRESULT Add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr) return E_POINTER;
        token->value = nextToken_;
        handlers_.emplace_back(nextToken_++, handler);
        return S_OK;
    }
    // An unknown token is no error, as removing a subscription twice is harmless.
    HRESULT Remove(EventRegistrationToken token) {
        std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    // Calls every handler subscribed when the event is raised; one that unsubscribes or closes
    // the view from inside its handler does not disturb the others.
    template <typename... Args>
    std::vector<HRESULT> Raise(Args... args) {
        std::vector<Microsoft::WRL::ComPtr<Handler>> snapshot;
        snapshot.reserve(handlers_.size());
        for (const auto& entry : handlers_) snapshot.push_back(entry.second);
        std::vector<HRESULT> results;
        for (const auto& handler : snapshot) results.push_back(handler->Invoke(args...));
        return results;
    }
    void Clear() { std::vector<std::pair<INT64, Microsoft::WRL::ComPtr<Handler>>>().swap(handlers_); }
    size_t Size() const { return handlers_.size(); }

private:
    std::vector<std::pair<INT64, Microsoft::WRL::ComPtr<Handler>>> handlers_;
    INT64 nextToken_ = 1;
};

}  // namespace engine
