// The main dialog.
#pragma once

#include "framework.h"
#include "resource.h"

#include <functional>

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

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnAbout();
    DECLARE_MESSAGE_MAP()

private:
    // The receiver of posted tasks: runs each once and frees it.
    static bool EnsureTaskReceiver(HWND hwnd);
    static void RegisterTask(HWND hwnd, std::function<void()>* task);
    static void ForgetTask(std::function<void()>* task);

    HICON m_appIcon;
    int m_modeId;
    unsigned long long m_reserved;
    HINSTANCE m_moduleInstance;
};

template <typename Task>
void CTessalyAppDlg::PostTask(Task task) {
    auto* copy = new std::function<void()>(task);
    RegisterTask(m_hWnd, copy);
    if (!EnsureTaskReceiver(m_hWnd) ||
        !::PostMessageW(m_hWnd, WM_APP, reinterpret_cast<WPARAM>(copy), 0)) {
        // Nobody will run the copy: free it here.
        ForgetTask(copy);
        delete copy;
    }
}
