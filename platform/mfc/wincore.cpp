// Objects, command targets and windows: run-time classes, message-map dispatch and command routing,
// the window procedure of class-library windows, and the handle map.
#include <afxwin.h>

#include "text/utf.h"

#include <cstdio>
#include <map>

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* rc = this; rc; rc = rc->m_pBaseClass) {
        if (rc == base) return TRUE;
    }
    return FALSE;
}

const CRuntimeClass* CObject::GetThisClass() {
    static const CRuntimeClass rc{"CObject", nullptr, nullptr};
    return &rc;
}
const CRuntimeClass* CObject::GetRuntimeClass() const {
    return GetThisClass();
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

void AFXAPI AfxThrowMemoryException() {
    throw new CMemoryException;
}

namespace {

std::map<HWND, CWnd*>& HandleMap() {
    static std::map<HWND, CWnd*> map;
    return map;
}

// Finds the first entry of a map chain for a window message (not a command).
const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage == message && message != WM_COMMAND) return e;
        }
    }
    return nullptr;
}

}  // namespace

// The window procedure of every window the class library owns: the object's WindowProc.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return wnd->WindowProc(message, wParam, lParam);
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage == WM_COMMAND && static_cast<int>(e->nCode) == nCode && nID >= e->nID &&
                nID <= e->nLastID) {
                e->pfn(this, nID, 0);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// clang-format off
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_HELPINFO()
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()
// clang-format on

CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // A window must not outlive its object: destroy it (the class library warns of this).
        TRACE(L"Warning: a window object is destroyed while its window exists; destroying the window");
        DestroyWindow();
    }
    if (m_hWnd) HandleMap().erase(m_hWnd);
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = HandleMap().find(hwnd);
    return it == HandleMap().end() ? nullptr : it->second;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!::IsWindow(hwnd) || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    m_hWnd = hwnd;
    HandleMap()[hwnd] = this;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd) HandleMap().erase(hwnd);
    m_hWnd = nullptr;
    return hwnd;
}

LRESULT CWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessageW(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

int CWnd::MessageBoxW(LPCWSTR text, LPCWSTR caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetApp()->m_pszAppName, type);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    MSG current{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    const MSG* outer = m_pCurrentMsg;
    m_pCurrentMsg = &current;
    HWND self = m_hWnd;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    // The object may be gone after WM_NCDESTROY; touch it only while it still has its window.
    if (FromHandlePermanent(self) == this || m_hWnd == nullptr) m_pCurrentMsg = outer;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            if (pResult) *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message);
    if (!entry) return FALSE;
    LRESULT r = entry->pfn(this, wParam, lParam);
    if (pResult) *pResult = r;
    return TRUE;
}

// Menu (code 0) and accelerator (code 1) commands come from no control: both are commands to
// the ON_COMMAND entries. A control's notification keeps its code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    int code = HIWORD(wParam);
    if (lParam == 0 && code == 1) code = CN_COMMAND;
    return OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    if (!m_pCurrentMsg) return 0;
    const MSG msg = *m_pCurrentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}

// F1 in a top-level window asks the main window for help with the Help command, unless Shift,
// Ctrl or Alt is held.
BOOL CWnd::OnHelpInfo(HELPINFO*) {
    if (!(::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)) {
        CWnd* mainWnd = AfxGetMainWnd();
        if (mainWnd && mainWnd->m_hWnd && ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 &&
            ::GetKeyState(VK_MENU) >= 0) {
            mainWnd->SendMessageW(WM_COMMAND, ID_HELP);
            return TRUE;
        }
    }
    return static_cast<BOOL>(Default());
}

// The last message of a window: the object lets go of it, and the main window is no longer set.
void CWnd::OnNcDestroy() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    Default();
    Detach();
    PostNcDestroy();
}

// Strings
BOOL CStringW::LoadStringW(UINT id) {
    LPCWSTR text = nullptr;
    const int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        m_text.clear();
        return FALSE;
    }
    m_text.assign(text, length);
    return TRUE;
}

// Menus
CMenu::~CMenu() {
    if (!m_bTemporary) DestroyMenu();
}

BOOL CMenu::LoadMenuW(UINT nIDResource) {
    if (m_hMenu) return FALSE;
    m_hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    return m_hMenu != nullptr;
}

BOOL CMenu::AppendMenuW(UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return ::DestroyMenu(menu);
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu || !::IsMenu(hMenu)) return nullptr;
    // One non-owning wrapper per menu handle, replaced when a handle value comes back for a new menu.
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    auto& wrapper = wrappers[hMenu];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_bTemporary = true;
    }
    wrapper->m_hMenu = hMenu;
    return wrapper.get();
}

// Device contexts
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
}

// Tracing
void AFXAPI AfxTrace(const char* file, int line, LPCWSTR format, ...) {
    wchar_t text[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
    if (n < 0) text[sizeof text / sizeof text[0] - 1] = L'\0';
    const std::string location = std::string(file) + "(" + std::to_string(line) + ") : atlTraceGeneral - ";
    ::OutputDebugStringW((::text::FromUtf8(location) + text).c_str());
}

void AFXAPI AfxAssertFailedLine(const char* file, int line) {
    const std::string report = std::string(file) + "(" + std::to_string(line) + ") : Assertion failed";
    ::OutputDebugStringW(text::FromUtf8(report).c_str());
}
