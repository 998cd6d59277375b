// The test runtime: a scriptable browser engine for the system's tests.
//
// It is built as TessalyWebView.so into the tier-2 test directory, where the loader finds it by
// its usual rule. A test executable links it too, so the test and the loader share one instance
// (dlopen of a library already loaded returns it). Nothing completes on its own: the test decides
// when each creation ends, and with what. Every call is delivered on the calling (UI) thread.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_runtime {

// Every runtime call so far, one line each with its arguments, in order, e.g.
// "CreateCoreWebView2EnvironmentWithOptions(null,null)", "put_Bounds(0,0,800,600)",
// "Navigate(https://example.org/)", "put_ZoomFactor(1.5)", "remove_ZoomFactorChanged(1)".
std::vector<std::string> Calls();
// How many recorded calls begin with the given text ("put_Bounds" or "put_Bounds(0,0,0,0)").
size_t CountCalls(std::string_view prefix);
void ClearCalls();

// From now on the log also holds each Release of an environment, controller or web view and
// each one's destruction: "Release(controller)", "~controller" ("environment", "webview").
void RecordReleases(bool record);

// Forgets scripted results, pending creations (releasing what they hold), the call log and
// the recording of releases.
void Reset();

// The options the last start was given, read through their getters; absent without options.
struct StartOptions {
    std::optional<std::wstring> additionalBrowserArguments;
    std::optional<std::wstring> language;
    std::optional<std::wstring> targetCompatibleBrowserVersion;
    BOOL allowSingleSignOnUsingOSPrimaryAccount = FALSE;
    BOOL exclusiveUserDataFolderAccess = FALSE;
    // The options the host set itself, by their names ("AllowSingleSignOnUsingOSPrimaryAccount"),
    // in the order above; empty unless the options are the ready-made class.
    std::vector<std::string> setByHost;
};
std::optional<StartOptions> LastStartOptions();

// Makes every start call fail at once with this result (S_OK: starts succeed again).
void FailStart(HRESULT result);

// Creations waiting for the test. Each Complete call ends the oldest one: it calls the host's
// handler now with the result, and with a new object unless withObject is false. False when none
// is waiting.
size_t PendingEnvironments();
bool CompleteEnvironment(HRESULT result = S_OK, bool withObject = true);
size_t PendingControllers();
bool CompleteController(HRESULT result = S_OK, bool withObject = true);
HWND LastControllerParent();

// get_CoreWebView2 hands out no web view (null) while withheld.
void WithholdWebView(bool withhold);

// Makes a method, by name ("Navigate", "put_Bounds", "TryGetWebMessageAsString" ...), return this
// result. A failure has no effect and writes no out value; a success code does the usual work.
void SetResult(std::string_view method, HRESULT result);
void ClearResults();

// The newest controller: whether there is one, and what the host set on it.
bool HasController();
bool ControllerClosed();
RECT Bounds();
double ZoomFactor();
bool IsVisible();
std::wstring LastNavigation();
size_t ZoomHandlers();
size_t WebMessageHandlers();

// Events on the newest controller and its web view, delivered now; the handlers' results.
std::vector<HRESULT> RaiseZoomFactorChanged(double zoomFactor);
// A string message; it may hold nulls, which reach the host as they are.
std::vector<HRESULT> PostWebMessageString(std::wstring_view message);
// A value in JSON form, as the page posted it: a JSON string ("\"text\"") reaches the host as
// that string; any other value (a number, an object, null) has no string form for the host.
std::vector<HRESULT> PostWebMessageJson(std::string_view json);

// The runtime's COM objects still alive, and the host's handler references it still holds.
long LiveObjects();
long HeldHandlers();

}  // namespace test_runtime
