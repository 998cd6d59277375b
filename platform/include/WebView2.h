// The browser runtime's interfaces: the environment, its controllers and web views, the options
// and the completion and event handlers. Only the members the program calls are declared; the
// layout is this platform's own (pure virtual classes on IUnknown).
#pragma once

#include <objbase.h>

// Identifies one subscription to a runtime event, for its removal.
typedef struct EventRegistrationToken {
    INT64 value;
} EventRegistrationToken;

TESSALY_DEFINE_IID(ICoreWebView2, 0x7a3c1e01, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54, 0x65, 0x73, 0x73, 0x61, 0x01)
TESSALY_DEFINE_IID(ICoreWebView2Controller, 0x7a3c1e02, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54, 0x65, 0x73, 0x73,
                   0x61, 0x02)
TESSALY_DEFINE_IID(ICoreWebView2Environment, 0x7a3c1e03, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54, 0x65, 0x73, 0x73,
                   0x61, 0x03)
TESSALY_DEFINE_IID(ICoreWebView2WebMessageReceivedEventArgs, 0x7a3c1e04, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54,
                   0x65, 0x73, 0x73, 0x61, 0x04)
TESSALY_DEFINE_IID(ICoreWebView2EnvironmentOptions, 0x7a3c1e05, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54, 0x65, 0x73,
                   0x73, 0x61, 0x05)
TESSALY_DEFINE_IID(ICoreWebView2EnvironmentOptions2, 0x7a3c1e06, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54, 0x65, 0x73,
                   0x73, 0x61, 0x06)
TESSALY_DEFINE_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x7a3c1e07, 0x5b2d, 0x4e61,
                   0x9a, 0x10, 0x54, 0x65, 0x73, 0x73, 0x61, 0x07)
TESSALY_DEFINE_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x7a3c1e08, 0x5b2d, 0x4e61,
                   0x9a, 0x10, 0x54, 0x65, 0x73, 0x73, 0x61, 0x08)
TESSALY_DEFINE_IID(ICoreWebView2WebMessageReceivedEventHandler, 0x7a3c1e09, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54,
                   0x65, 0x73, 0x73, 0x61, 0x09)
TESSALY_DEFINE_IID(ICoreWebView2ZoomFactorChangedEventHandler, 0x7a3c1e0a, 0x5b2d, 0x4e61, 0x9a, 0x10, 0x54,
                   0x65, 0x73, 0x73, 0x61, 0x0a)

// Called once when an environment creation ends: a failure comes with no environment.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    STDMETHOD(Invoke)(HRESULT errorCode, ICoreWebView2Environment* createdEnvironment) PURE;
};

// Called once when a controller creation ends: a failure comes with no controller.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    STDMETHOD(Invoke)(HRESULT errorCode, ICoreWebView2Controller* createdController) PURE;
};

// Called for each message the page's script posts to the host.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    STDMETHOD(Invoke)(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) PURE;
};

// Called each time the view's zoom factor changes, by the user, the page or the host.
struct ICoreWebView2ZoomFactorChangedEventHandler : IUnknown {
    STDMETHOD(Invoke)(ICoreWebView2Controller* sender, IUnknown* args) PURE;
};

// One message posted by the page.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // The message as a string from the COM task allocator; fails (E_INVALIDARG) when the page
    // posted anything but a string.
    STDMETHOD(TryGetWebMessageAsString)(LPWSTR* messageAsString) PURE;
};

// The page side of a browser view.
struct ICoreWebView2 : IUnknown {
    // Starts loading an absolute URI; E_INVALIDARG for anything else.
    STDMETHOD(Navigate)(LPCWSTR uri) PURE;
    STDMETHOD(add_WebMessageReceived)
    (ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) PURE;
};

// The host side of a browser view: its place in the parent window, zoom and visibility.
struct ICoreWebView2Controller : IUnknown {
    STDMETHOD(get_IsVisible)(BOOL* isVisible) PURE;
    STDMETHOD(put_IsVisible)(BOOL isVisible) PURE;
    STDMETHOD(get_Bounds)(RECT* bounds) PURE;
    STDMETHOD(put_Bounds)(RECT bounds) PURE;
    STDMETHOD(get_ZoomFactor)(double* zoomFactor) PURE;
    STDMETHOD(put_ZoomFactor)(double zoomFactor) PURE;
    STDMETHOD(add_ZoomFactorChanged)
    (ICoreWebView2ZoomFactorChangedEventHandler* eventHandler, EventRegistrationToken* token) PURE;
    STDMETHOD(remove_ZoomFactorChanged)(EventRegistrationToken token) PURE;
    STDMETHOD(SetBoundsAndZoomFactor)(RECT bounds, double zoomFactor) PURE;
    STDMETHOD(NotifyParentWindowPositionChanged)() PURE;
    // Shuts the view down; every later call fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE).
    STDMETHOD(Close)() PURE;
    STDMETHOD(get_CoreWebView2)(ICoreWebView2** coreWebView2) PURE;
};

// A browser engine started for this process; it makes the controllers.
struct ICoreWebView2Environment : IUnknown {
    STDMETHOD(CreateCoreWebView2Controller)
    (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) PURE;
};

// What the host asks of the engine it starts. Getters return strings from the task allocator.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    STDMETHOD(get_AdditionalBrowserArguments)(LPWSTR* value) PURE;
    STDMETHOD(put_AdditionalBrowserArguments)(LPCWSTR value) PURE;
    STDMETHOD(get_Language)(LPWSTR* value) PURE;
    STDMETHOD(put_Language)(LPCWSTR value) PURE;
    STDMETHOD(get_TargetCompatibleBrowserVersion)(LPWSTR* value) PURE;
    STDMETHOD(put_TargetCompatibleBrowserVersion)(LPCWSTR value) PURE;
    STDMETHOD(get_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL* allow) PURE;
    STDMETHOD(put_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL allow) PURE;
};

struct ICoreWebView2EnvironmentOptions2 : IUnknown {
    STDMETHOD(get_ExclusiveUserDataFolderAccess)(BOOL* value) PURE;
    STDMETHOD(put_ExclusiveUserDataFolderAccess)(BOOL value) PURE;
};

// Finds and loads the browser engine module (TessalyWebView.dll: TessalyWebView.so beside the
// executable, else in <exe dir>/../lib/tessalyapp/) and starts an environment in it. A negative
// result means nothing was started and the handler is never called; 0x80070002 means no engine
// module was found. Otherwise the handler is called once, later, on this (the UI) thread.
HRESULT WINAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
