// Painting: the update state of windows, BeginPaint/EndPaint, icons on a paint context, metrics.
#include "core.h"
#include "drivers/driver.h"
#include "icon.h"

#include <map>

namespace win32 {
namespace {

// The paint in progress for each window: the driver's native context, while WM_PAINT runs.
struct PaintInProgress {
    HWND hwnd = nullptr;
    void* native = nullptr;
};
std::vector<PaintInProgress> g_paints;

// What an HDC of BeginPaint stands for. Handles are numbers looked up here, never addresses, so
// a handle used after EndPaint or after its window went is recognised and refused.
struct DeviceContext {
    HWND hwnd = nullptr;
    void* native = nullptr;  // the driver's drawing context, or none (headless)
};
std::map<HDC, DeviceContext> g_deviceContexts;
uintptr_t g_nextDeviceContext = 0x20010;

const DeviceContext* FindDeviceContext(HDC hdc) {
    auto it = g_deviceContexts.find(hdc);
    return it == g_deviceContexts.end() ? nullptr : &it->second;
}

}  // namespace

void PaintNow(HWND hwnd, void* nativeContext) {
    g_paints.push_back(PaintInProgress{hwnd, nativeContext});
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    std::erase_if(g_paints, [hwnd](const PaintInProgress& p) { return p.hwnd == hwnd; });
}

void* CurrentPaintContext(HWND hwnd) {
    for (auto& p : g_paints) {
        if (p.hwnd == hwnd) return p.native;
    }
    return nullptr;
}

void ForgetDeviceContexts(HWND hwnd) {
    std::erase_if(g_deviceContexts, [hwnd](const auto& entry) { return entry.second.hwnd == hwnd; });
}

}  // namespace win32

using namespace win32;

// Starts painting: validates the window and returns a context on the driver's native surface.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = FromHandle(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    GetClientRect(hwnd, &ps->rcPaint);
    ps->fErase = TRUE;
    w->needsPaint = false;
    // A context on the native surface of this paint, valid until EndPaint.
    ps->hdc = reinterpret_cast<HDC>(g_nextDeviceContext);
    g_nextDeviceContext += 2;
    g_deviceContexts.emplace(ps->hdc, DeviceContext{hwnd, CurrentPaintContext(hwnd)});
    return ps->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!FromHandle(hwnd) || !ps) return FALSE;
    auto it = g_deviceContexts.find(ps->hdc);
    if (it == g_deviceContexts.end() || it->second.hwnd != hwnd) return FALSE;
    g_deviceContexts.erase(it);
    return TRUE;
}

// Marks the whole client area for painting; the driver is told so it can schedule a draw.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    Window* w = FromHandle(hwnd);
    if (!w) return FALSE;
    w->needsPaint = true;
    if (w->mirrored && driver::Current().Invalidate) driver::Current().Invalidate(hwnd);
    return TRUE;
}

// Paints at once when the driver does not report paints itself.
BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* w = FromHandle(hwnd);
    if (!w) return FALSE;
    if (w->needsPaint && !driver::Current().Invalidate) PaintNow(hwnd, nullptr);
    return TRUE;
}

// Draws an icon at its default size through the driver; without a native surface nothing shows.
// A context or icon that is not (or no longer) live fails, as on Windows.
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
    const DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc || !IsWindow(dc->hwnd) || !IsIcon(icon)) return FALSE;
    if (driver::Current().DrawIcon) driver::Current().DrawIcon(dc->native, x, y, icon);
    return TRUE;
}

// Metrics of this platform: icons of 32 and 16 pixels, a 1280 x 800 screen unless the driver
// knows better.
int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CXSCREEN:
            return 1280;
        case SM_CYSCREEN:
            return 800;
        case SM_CYCAPTION:
            return CaptionHeight();
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
            return FrameWidth();
        default:
            return 0;
    }
}
