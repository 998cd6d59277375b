// The view component: keeps the browser view on the dialog's client area.
#pragma once

#include "HtmlComponentBase.h"

class CTessalyAppDlg;

class CHtmlViewComponent : public CHtmlComponentBase {
public:
    CHtmlViewComponent(CTessalyAppDlg* host, IDCompositionDevice* compositionDevice, bool modeFlag);
    ~CHtmlViewComponent() override;

    bool FilterWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The available bounds: the view takes them, multiplied by its size ratio and its scale.
    void SetViewBounds(RECT availableBounds);

    void SetViewScale(float scale);
    void SetViewRatio(float ratio);
    HRESULT SetViewZoom(float zoom);
    void ToggleViewVisible();
    // The view's bounds and zoom factor as text, written to the debugger output.
    void FormatBounds();
    void FormatZoom();

    bool ForwardMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool ForwardPointerMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void RequestMouseTracking(DWORD flags);

    void BuildVisualTree();
    void DestroyVisualTree();

private:
    RECT DesiredBounds() const;
    void ApplyBounds();

    CTessalyAppDlg* m_host;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> m_browserController;
    Microsoft::WRL::ComPtr<ICoreWebView2> m_browserView;
    bool m_modeFlag;
    bool m_visible = true;
    float m_sizeRatio = 1.0f;
    float m_zoom = 1.0f;
    RECT m_bounds = {};
    float m_scale = 1.0f;
    EventRegistrationToken m_zoomChangedToken = {};
    bool m_trackingMouse = false;
    bool m_capturingMouse = false;
    Microsoft::WRL::ComPtr<IDCompositionDevice> m_compositionDevice;
    Microsoft::WRL::ComPtr<IDCompositionTarget> m_compositionTarget;
    Microsoft::WRL::ComPtr<IDCompositionVisual> m_rootVisual;
    Microsoft::WRL::ComPtr<IDCompositionVisual> m_browserVisual;
};
