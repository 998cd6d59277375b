// Modal dialogs: creation from the template resource, the modal loop, and OK/Cancel.
#include <afxwin.h>

#include "core.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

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
    const size_t size = ::SizeofResource(instance, resource);

    HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    const bool enableParent = parent && ::IsWindowEnabled(parent);
    if (enableParent) ::EnableWindow(parent, FALSE);

    // The new window is ours from its first message on.
    win32::SetCreationHook([this](HWND hwnd) { SubclassWindow(hwnd); });
    m_nModalResult = -1;
    m_bContinueModal = true;
    HWND hwnd = win32::CreateDialogFromTemplate(instance, tpl, size, parent, AfxDlgProc,
                                                reinterpret_cast<LPARAM>(this));
    win32::SetCreationHook(nullptr);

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
