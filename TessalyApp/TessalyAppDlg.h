// The main dialog.
#pragma once

#include "HtmlComponentBase.h"
#include "framework.h"
#include "resource.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

// The system menu's About entry.
#define IDM_ABOUTBOX 0x0010

class CTessalyAppDlg : public CDialog {
public:
    explicit CTessalyAppDlg(CWnd* pParent = nullptr);
    ~CTessalyAppDlg() override;

    enum { IDD = IDD_TESSALYAPP_DIALOG };

    static int ShowAboutBox();

    // Runs a callable later on the UI thread, from the dialog's own queue.
    template <typename Task>
    void PostTask(Task task);

    // What the view component reads from its host.
    HWND GetHostWindow() const { return GetSafeHwnd(); }
    ICoreWebView2* GetBrowserView() const { return m_browserView.Get(); }
    ICoreWebView2Controller* GetBrowserController() const { return m_browserController.Get(); }

    // The first component of a type, or of a type derived from it; null when there is none.
    template <typename Component>
    Component* FindComponent() const;

    // Creates a component from the arguments and appends it to the list, which owns it.
    template <typename Component, typename... Args>
    void AddComponent(Args&&... args);

    // Creates a composition device through the composition module's entry point.
    HRESULT CreateCompositionDevice(IUnknown* renderingDevice, REFIID iid, void** device);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnAbout();
    DECLARE_MESSAGE_MAP()

    void StartBrowser();
    void ReleaseBrowser();
    HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT OnControllerCreated(HRESULT result, ICoreWebView2Controller* controller);
    HRESULT OnWebMessage(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);
    static void ShowEnvironmentError();
    void LayoutComponents();

private:
    // The receiver of posted tasks: runs each once and frees it.
    static bool EnsureTaskReceiver(HWND hwnd);
    static void RegisterTask(HWND hwnd, std::function<void()>* task);
    static void ForgetTask(std::function<void()>* task);

    HICON m_appIcon;
    int m_modeId;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> m_environment;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> m_browserController;
    Microsoft::WRL::ComPtr<ICoreWebView2> m_browserView;
    Microsoft::WRL::ComPtr<IDCompositionDevice> m_compositionDevice;
    std::vector<std::unique_ptr<CHtmlComponentBase>> m_componentList;
    unsigned long long m_reserved;
    HINSTANCE m_moduleInstance;
};

template <typename Component>
Component* CTessalyAppDlg::FindComponent() const {
    for (const auto& component : m_componentList) {
        if (auto* match = dynamic_cast<Component*>(component.get())) return match;
    }
    return nullptr;
}

template <typename Component, typename... Args>
void CTessalyAppDlg::AddComponent(Args&&... args) {
    try {
        auto component = std::make_unique<Component>(std::forward<Args>(args)...);
        m_componentList.push_back(std::move(component));
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

template <typename Task>
void CTessalyAppDlg::PostTask(Task task) {
    auto* copy = new std::function<void()>(task);
    RegisterTask(m_hWnd, copy);
    if (!EnsureTaskReceiver(m_hWnd) || !::PostMessageW(m_hWnd, WM_APP, reinterpret_cast<WPARAM>(copy), 0)) {
        // Nobody will run the copy: free it here.
        ForgetTask(copy);
        delete copy;
    }
}
