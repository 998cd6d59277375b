// The application object: prepares the class library, then runs the main dialog modally.
#include "TessalyApp.h"

#include "TessalyAppDlg.h"

// clang-format off
BEGIN_MESSAGE_MAP(CTessalyAppApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()
// clang-format on

CTessalyAppApp::CTessalyAppApp() {
    // Restart only: register for a restart by the restart manager, with no recovery.
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

// The one application object.
CTessalyAppApp theApp;

BOOL CTessalyAppApp::InitInstance() {
    INITCOMMONCONTROLSEX InitCtrls;
    InitCtrls.dwSize = sizeof(InitCtrls);
    InitCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&InitCtrls);

    CWinApp::InitInstance();

    AfxEnableControlContainer();

    CShellManager* pShellManager = new CShellManager;

    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));

    CTessalyAppDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog's window normally resets the main window as it is destroyed; when it never came
    // to exist, nothing did, and the entry point must not reach the dialog after it is gone.
    if (m_pMainWnd == &dlg) m_pMainWnd = nullptr;

    if (pShellManager != nullptr) {
        delete pShellManager;
    }

    ControlBarCleanUp();

    // The dialog has closed: end the program rather than start a message loop.
    return FALSE;
}
