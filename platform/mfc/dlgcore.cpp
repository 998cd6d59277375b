// Modal dialogs: creation from the template resource, the modal loop, and OK/Cancel.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The object the next window created belongs to, and the hook that attaches it there.
CWnd* g_wndInit = nullptr;
HHOOK g_createHook = nullptr;

// The new window is the object's from its first message on: it is attached as soon as its handle
// exists.
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_wndInit) {
        CWnd* wnd = g_wndInit;
        g_wndInit = nullptr;
        wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(g_createHook, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* wnd) {
    if (!g_createHook)
        g_createHook = ::SetWindowsHookExW(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
    g_wndInit = wnd;
}

void AfxUnhookWindowCreate() {
    if (g_createHook) ::UnhookWindowsHookEx(g_createHook);
    g_createHook = nullptr;
    g_wndInit = nullptr;
}

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()
// clang-format on

// The dialog procedure of class-library dialogs: WM_INITDIALOG goes to OnInitDialog; everything
// else was already offered to the message map by the window procedure.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    return dialog ? dialog->OnInitDialog() : FALSE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

INT_PTR CDialog::DoModal() {
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceW(instance, m_lpszTemplateName, RT_DIALOG);
    HGLOBAL handle = resource ? ::LoadResource(instance, resource) : nullptr;
    const void* tpl = handle ? ::LockResource(handle) : nullptr;
    if (!tpl) {
        TRACE(L"Error: the dialog template could not be found");
        return -1;
    }

    HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    const bool enableParent = parent && ::IsWindowEnabled(parent);
    if (enableParent) ::EnableWindow(parent, FALSE);

    m_nModalResult = -1;
    m_bContinueModal = true;
    AfxHookWindowCreate(this);
    HWND hwnd =
        ::CreateDialogIndirectParamW(instance, tpl, parent, AfxDlgProc, reinterpret_cast<LPARAM>(this));
    AfxUnhookWindowCreate();

    if (hwnd && ::IsWindow(hwnd)) {
        MSG msg;
        while (m_bContinueModal && m_hWnd) {
            if (!::GetMessageW(&msg, nullptr, 0, 0)) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            CWnd* target = CWnd::FromHandlePermanent(msg.hwnd);
            if (!(target == this && PreTranslateMessage(&msg))) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    } else {
        m_bContinueModal = false;
    }
    if (enableParent) ::EnableWindow(parent, TRUE);
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        DestroyWindow();
    }
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
    m_nModalResult = nResult;
    m_bContinueModal = false;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// Commands the dialog does not handle go on to the application.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode != CN_COMMAND) return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
