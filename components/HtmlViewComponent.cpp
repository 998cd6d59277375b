// The view component: places the browser view, adjusts its scale, ratio, zoom and visibility,
// handles the window messages a host passes on, and builds a composition visual tree.
#include "HtmlViewComponent.h"

#include "TessalyAppDlg.h"

#include <cmath>
#include <limits>
#include <sstream>

using namespace Microsoft::WRL;

namespace {

// Coordinates out of the 32-bit range have no meaning; they are held at its ends rather than
// converted with undefined behaviour.
LONG ToCoordinate(double value) {
    // NaN gives 0. Other values are clamped to the LONG range, then truncated toward zero: 3e10
    // gives 2147483647, and -7.9 gives -7.
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<LONG>::min();
    constexpr double hi = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(std::trunc(std::fmin(std::fmax(value, lo), hi)));
}

LONG AddCoordinates(LONG a, LONG b) {
    // The sum is done in double, so it clamps instead of overflowing: 2147483000 + 1000 gives
    // 2147483647.
    return ToCoordinate(static_cast<double>(a) + static_cast<double>(b));
}

// An extent in 32-bit arithmetic, wrapping as Windows does rather than overflowing.
LONG Extent(LONG from, LONG to) {
    // The difference is exact in 64 bits and then narrowed. From -2147483648 to 2147483647 the
    // difference is 4294967295, which narrows to -1.
    return static_cast<LONG>(static_cast<int64_t>(to) - from);
}

// A size: the available extent times the ratio, then times the scale, each product rounded to
// single precision, truncated toward zero.
LONG ScaledExtent(LONG extent, float ratio, float scale) {
    // Both products are in float. With extent 800, ratio 0.5 and scale 1.5, the result is 400 and
    // then 600. Extents above 2^24 can lose their low bits in the conversion.
    const float product = static_cast<float>(extent) * ratio;
    const float scaled = product * scale;
    return ToCoordinate(static_cast<double>(scaled));
}

}  // namespace

// The controller and view are taken from the host once. With a null host both stay null, and each
// method that needs the controller returns early.
CHtmlViewComponent::CHtmlViewComponent(CTessalyAppDlg* host, IDCompositionDevice* compositionDevice,
                                       bool modeFlag)
    : m_host(host),
      m_browserController(host ? host->GetBrowserController() : nullptr),
      m_browserView(host ? host->GetBrowserView() : nullptr),
      m_modeFlag(modeFlag),
      m_compositionDevice(compositionDevice) {
    if (m_browserController) {
        // The registration token is kept so that the destructor can remove this handler.
        m_browserController->add_ZoomFactorChanged(
            Callback<ICoreWebView2ZoomFactorChangedEventHandler>([](ICoreWebView2Controller* sender,
                                                                    IUnknown*) -> HRESULT {
                double zoomFactor = 1.0;
                if (sender) sender->get_ZoomFactor(&zoomFactor);
                return S_OK;
            }).Get(),
            &m_zoomChangedToken);
    }
    // Bounds are applied at once, so the view follows the current ratio and scale from
    // construction on.
    ApplyBounds();
}

CHtmlViewComponent::~CHtmlViewComponent() {
    if (m_browserController) m_browserController->remove_ZoomFactorChanged(m_zoomChangedToken);
}

void CHtmlViewComponent::SetViewBounds(RECT availableBounds) {
    // The stored bounds are also the area that ForwardMouseMessage hit-tests against.
    m_bounds = availableBounds;
    ApplyBounds();
}

// The view's bounds: the available bounds' origin, their size times the ratio and the scale.
RECT CHtmlViewComponent::DesiredBounds() const {
    // With bounds {10,20,810,620}, ratio 1 and scale 0.5, the size is 400×300, giving
    // {10,20,410,320}; the origin never moves.
    const SIZE webViewSize{ScaledExtent(Extent(m_bounds.left, m_bounds.right), m_sizeRatio, m_scale),
                           ScaledExtent(Extent(m_bounds.top, m_bounds.bottom), m_sizeRatio, m_scale)};
    RECT desiredBounds = m_bounds;
    desiredBounds.right = AddCoordinates(desiredBounds.left, webViewSize.cx);
    desiredBounds.bottom = AddCoordinates(desiredBounds.top, webViewSize.cy);
    return desiredBounds;
}

void CHtmlViewComponent::ApplyBounds() {
    if (m_browserController) m_browserController->put_Bounds(DesiredBounds());
}

// Rescales the view's current bounds by the change of scale, and makes the scale the zoom factor.
void CHtmlViewComponent::SetViewScale(float scale) {
    if (!m_browserController) return;
    RECT bounds{};
    if (FAILED(m_browserController->get_Bounds(&bounds))) {
        // Without the controller's bounds, start from those the component last gave it.
        bounds = DesiredBounds();
    }
    // The factor is the new scale over the old one. Going from scale 1 to 2 doubles the size, so a
    // width of 400 becomes 800 while left and top stay put.
    const double factor = static_cast<double>(scale / m_scale);
    const double height = static_cast<double>(Extent(bounds.top, bounds.bottom));
    const double width = static_cast<double>(Extent(bounds.left, bounds.right));
    bounds.bottom = ToCoordinate(height * factor + static_cast<double>(bounds.top));
    bounds.right = ToCoordinate(width * factor + static_cast<double>(bounds.left));
    // The new scale is stored before the call, so later DesiredBounds results use it. Bounds and
    // zoom are set together in one call.
    m_scale = scale;
    m_browserController->SetBoundsAndZoomFactor(bounds, static_cast<double>(scale));
}

void CHtmlViewComponent::SetViewRatio(float ratio) {
    m_sizeRatio = ratio;
    ApplyBounds();
}

HRESULT CHtmlViewComponent::SetViewZoom(float zoom) {
    // The zoom is remembered even when there is no controller to apply it to.
    m_zoom = zoom;
    if (!m_browserController) return E_POINTER;
    return m_browserController->put_ZoomFactor(static_cast<double>(zoom));
}

// Hides a visible view and shows a hidden one, going by what the controller reports.
void CHtmlViewComponent::ToggleViewVisible() {
    if (!m_browserController) return;
    BOOL visible = m_visible ? TRUE : FALSE;
    if (FAILED(m_browserController->get_IsVisible(&visible))) visible = m_visible ? TRUE : FALSE;
    // The new state is the reverse of the reported one: a nonzero (visible) report makes m_visible
    // false.
    m_visible = visible == 0;
    m_browserController->put_IsVisible(m_visible ? TRUE : FALSE);
}

void CHtmlViewComponent::FormatBounds() {
    if (!m_browserController) return;
    RECT bounds;
    if (FAILED(m_browserController->get_Bounds(&bounds))) return;
    std::wstringstream message;
    message << L"Left:\t" << bounds.left << L"\n"
            << L"Top:\t" << bounds.top << L"\n"
            << L"Right:\t" << bounds.right << L"\n"
            << L"Bottom:\t" << bounds.bottom << std::endl;
    OutputDebugStringW(message.str().c_str());
}

void CHtmlViewComponent::FormatZoom() {
    if (!m_browserController) return;
    double zoomFactor;
    if (FAILED(m_browserController->get_ZoomFactor(&zoomFactor))) return;
    std::wstringstream message;
    message << L"Zoom Factor:\t" << zoomFactor << std::endl;
    OutputDebugStringW(message.str().c_str());
}

bool CHtmlViewComponent::FilterWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && m_browserController) {
        // The low four bits of a system command are masked off before comparing it with SC_
        // values.
        const UINT command = static_cast<UINT>(wParam & 0xFFF0);
        if (command == SC_MINIMIZE) {
            m_browserController->put_IsVisible(FALSE);
        } else if (command == SC_RESTORE && m_visible) {
            m_browserController->put_IsVisible(TRUE);
        }
    }
    // Mouse messages are forwarded, but the message is still not reported as handled, so the host
    // processes it too.
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL) || message == WM_MOUSELEAVE) {
        ForwardMouseMessage(message, wParam, lParam);
    }
    if (message == WM_MOVE || message == WM_MOVING) {
        if (m_browserController) m_browserController->NotifyParentWindowPositionChanged();
        // Moves are reported as handled once the controller has been told of the new position.
        return true;
    }
    return false;
}

bool CHtmlViewComponent::ForwardMouseMessage(UINT message, WPARAM, LPARAM lParam) {
    if (!m_compositionDevice) return false;
    HWND hostWindow = m_host ? m_host->GetHostWindow() : nullptr;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Wheel messages carry screen coordinates and the others client coordinates. Converting the
    // wheel ones lets every message be tested against m_bounds in client coordinates.
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) ScreenToClient(hostWindow, &point);
    const bool inside = PtInRect(&m_bounds, point) != FALSE;
    // While the mouse is captured, messages outside the bounds are still taken, so a drag that
    // leaves the view stays with it until the button is released.
    if (inside || message == WM_MOUSELEAVE || m_capturingMouse) {
        if (message == WM_MOUSEMOVE) {
            // Leave tracking is requested once per entry. WM_MOUSELEAVE clears the flag, so the
            // next move inside requests it again.
            if (!m_trackingMouse) {
                RequestMouseTracking(TME_LEAVE);
                m_trackingMouse = true;
            }
        } else if (message == WM_MOUSELEAVE) {
            m_trackingMouse = false;
        }
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_XBUTTONDOWN:
                // Capture is taken only for a press inside the bounds, and only when the host
                // window does not already hold it.
                if (inside && GetCapture() != hostWindow) {
                    m_capturingMouse = true;
                    SetCapture(hostWindow);
                }
                break;
            case WM_LBUTTONUP:
            case WM_MBUTTONUP:
            case WM_RBUTTONUP:
            case WM_XBUTTONUP:
                if (GetCapture() == hostWindow) {
                    m_capturingMouse = false;
                    ReleaseCapture();
                }
                break;
            default:
                break;
        }
        return true;
    }
    // A move outside while tracking cancels the pending leave request and handles a leave itself.
    // That recursive call takes the WM_MOUSELEAVE branch above.
    if (message == WM_MOUSEMOVE && m_trackingMouse) {
        m_trackingMouse = false;
        RequestMouseTracking(TME_LEAVE | TME_CANCEL);
        ForwardMouseMessage(WM_MOUSELEAVE, 0, 0);
    }
    return false;
}

bool CHtmlViewComponent::ForwardPointerMessage(UINT, WPARAM, LPARAM) {
    return false;
}

void CHtmlViewComponent::RequestMouseTracking(DWORD flags) {
    TRACKMOUSEEVENT tme;
    tme.cbSize = sizeof(tme);
    tme.dwFlags = flags;
    tme.hwndTrack = m_host ? m_host->GetHostWindow() : nullptr;
    tme.dwHoverTime = 0;
    TrackMouseEvent(&tme);
}

// A root visual on a target for the dialog's window, with the browser's visual under it.
void CHtmlViewComponent::BuildVisualTree() {
    // Nothing is rebuilt while the browser visual exists, and nothing is built without a
    // composition device.
    if (m_browserVisual || !m_compositionDevice) return;
    HWND hostWindow = m_host ? m_host->GetHostWindow() : nullptr;
    // TRUE makes the target topmost, so its visuals are drawn above the window's child windows.
    m_compositionDevice->CreateTargetForHwnd(hostWindow, TRUE, &m_compositionTarget);
    m_compositionDevice->CreateVisual(&m_rootVisual);
    if (m_compositionTarget) m_compositionTarget->SetRoot(m_rootVisual.Get());
    m_compositionDevice->CreateVisual(&m_browserVisual);
    if (m_rootVisual && m_browserVisual) m_rootVisual->AddVisual(m_browserVisual.Get(), TRUE, nullptr);
}

void CHtmlViewComponent::DestroyVisualTree() {
    // Like BuildVisualTree, this is keyed on the browser visual, so each one undoes the other
    // exactly once.
    if (!m_browserVisual) return;
    m_browserVisual->RemoveAllVisuals();
    m_browserVisual = nullptr;
    if (m_rootVisual) m_rootVisual->RemoveAllVisuals();
    m_rootVisual = nullptr;
    if (m_compositionTarget) m_compositionTarget->SetRoot(nullptr);
    m_compositionTarget = nullptr;
    // Commit applies the removals and the cleared root on the device.
    if (m_compositionDevice) m_compositionDevice->Commit();
}
