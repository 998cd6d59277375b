// The application object, the entry point and the application's message box.
#include <afxwin.h>

#include "service_calls.h"
#include "text/utf.h"

#include <cstdio>
#include <filesystem>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_app = nullptr;
}

// clang-format off
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()
// clang-format on

int CWinThread::ExitInstance() {
    return 0;
}

CWinApp::CWinApp(LPCWSTR lpszAppName) {
    if (lpszAppName) m_strAppName = lpszAppName;
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCurrentHandles() {
    m_hInstance = ::GetModuleHandleW(nullptr);
    wchar_t path[4096];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, 4096);
    const std::filesystem::path exe(text::ToUtf8(std::wstring(path, n)));
    m_strExeName = text::FromUtf8(exe.stem().string());
    m_pszExeName = m_strExeName.c_str();
    // The application's name: the title string when the resources have one, else the executable's
    // file name without its extension.
    if (m_strAppName.empty()) {
        CString title;
        m_strAppName = title.LoadStringW(AFX_IDS_APP_TITLE) ? title.str() : m_strExeName;
    }
    m_pszAppName = m_strAppName.c_str();
    m_strHelpFilePath = text::FromUtf8((exe.parent_path() / (exe.stem().string() + ".chm")).string());
    m_pszHelpFilePath = m_strHelpFilePath.c_str();
}

// Registers with the restart manager when the application asked for restart support.
BOOL CWinApp::InitInstance() {
    win32::ServiceCalls().emplace_back("CWinApp::InitInstance");
    if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) {
        ::RegisterApplicationRestart(L"/RestartByRestartManager", 0);
    }
    return TRUE;
}

int CWinApp::ExitInstance() {
    return CWinThread::ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

// The help viewer of the original platform does not exist here, and the program ships no help
// file: the request is noted on the debugger output and nothing is shown.
void CWinApp::OnHelp() {
    CWnd* mainWnd = AfxGetMainWnd();
    if (mainWnd && mainWnd->m_hWnd && mainWnd->SendMessageW(WM_COMMANDHELP, 0, 0)) return;
    std::error_code ec;
    if (!std::filesystem::exists(text::ToUtf8(m_strHelpFilePath), ec)) {
        TRACE(L"CWinApp::OnHelp: no help file");
    }
}

int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT) {
    HWND owner = nullptr;
    if (CWnd* mainWnd = AfxGetMainWnd(); mainWnd && mainWnd->m_hWnd)
        owner = ::GetLastActivePopup(mainWnd->m_hWnd);
    // A box that names no icon gets the warning icon, or the question mark for Yes/No.
    if ((nType & MB_ICONMASK) == 0) {
        const UINT buttons = nType & MB_TYPEMASK;
        nType |= (buttons == MB_YESNO) ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
    }
    return ::MessageBoxW(owner, lpszPrompt, m_pszAppName, nType);
}

CWinApp* AFXAPI AfxGetApp() {
    return g_app;
}

CWnd* AFXAPI AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    return ::GetModuleHandleW(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    return ::GetModuleHandleW(nullptr);
}

int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* app = AfxGetApp();
    if (app) return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxW(nullptr, lpszText, nullptr, nType | MB_ICONEXCLAMATION);
}

// The class library's entry point: the application's InitInstance and, when it returns FALSE,
// the destruction of a main window that is still set and the exit processing.
int AFXAPI AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("TessalyApp: no application object\n", stderr);
        return -1;
    }
    app->SetCurrentHandles();
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    // The program runs its own modal loops; without a main window there is nothing left to run.
    const int code = app->ExitInstance();
    return code;
}
