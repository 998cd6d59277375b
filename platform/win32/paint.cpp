// Painting: the update state of windows, BeginPaint/EndPaint, icons on a paint context, metrics.
#include "core.h"
#include "drivers/driver.h"

namespace win32 {
namespace {

// The paint in progress for each window: the driver's native context, while WM_PAINT runs.
struct PaintInProgress {
    HWND hwnd = nullptr;
    void* native = nullptr;
};
std::vector<PaintInProgress> g_paints;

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
    // The window's paint context: valid until EndPaint, on the native surface of this paint.
    w->paintContext = DeviceContext{hwnd, CurrentPaintContext(hwnd)};
    ps->hdc = reinterpret_cast<HDC>(&w->paintContext);
    return ps->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    Window* w = FromHandle(hwnd);
    if (!w || !ps) return FALSE;
    w->paintContext.native = nullptr;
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
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
    auto* dc = reinterpret_cast<DeviceContext*>(hdc);
    if (!dc || !icon || !IsWindow(dc->hwnd)) return FALSE;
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
