// The class-library subset this program is written on: objects with run-time classes, command
// targets with message maps, windows, modal dialogs, the application object, strings, menus,
// paint device contexts, tracing and message boxes.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <map>
#include <memory>
#include <new>
#include <string>

#define afx_msg
#define AFXAPI
#define PASCAL

// Run-time classes
class CObject;
// One record exists per class, built by IMPLEMENT_RUNTIMECLASS_. m_pBaseClass points at the base
// class's record, and that is the link IsKindOf hands to IsDerivedFrom.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;
    // Returns nullptr for a class registered with IMPLEMENT_DYNAMIC, whose creation function is
    // null. Only IMPLEMENT_DYNCREATE classes can be made from their record.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};
// Calls the static GetThisClass, so the argument must be a class name, not an object. For an
// object's dynamic class, use its GetRuntimeClass.
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
// Ends with public:, so members written after the macro without an access label are public. The
// override keyword means it only compiles where a base already declares GetRuntimeClass, which is
// why CObject declares both functions by hand.
#define DECLARE_DYNAMIC(class_name)                 \
public:                                             \
    static const CRuntimeClass* GetThisClass();     \
    const CRuntimeClass* GetRuntimeClass() const override;
// Pair it with IMPLEMENT_DYNCREATE, which needs the class to have an accessible default
// constructor.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();
// The record is a function-local static, built on the first call and reused afterwards. Building a
// derived class's record also builds its base's through RUNTIME_CLASS(base_name). The name is the
// stringized class name, e.g. "CMFCVisualManagerWindows".
#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, create)                                   \
    const CRuntimeClass* class_name::GetThisClass() {                                           \
        static const CRuntimeClass rc{#class_name, create, RUNTIME_CLASS(base_name)};           \
        return &rc;                                                                             \
    }                                                                                           \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return GetThisClass(); }
#define IMPLEMENT_DYNAMIC(class_name, base_name) IMPLEMENT_RUNTIMECLASS_(class_name, base_name, nullptr)
// The object comes from plain new and belongs to the caller, who must delete it. A failed
// allocation throws rather than returning nullptr.
#define IMPLEMENT_DYNCREATE(class_name, base_name)                       \
    CObject* class_name::CreateObject() { return new class_name; }       \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, &class_name::CreateObject)

class CObject {
public:
    // The virtual destructor lets created objects and exceptions be deleted through a CObject or
    // CException pointer.
    virtual ~CObject() = default;
    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Goes through the virtual GetRuntimeClass, so it tests the most-derived class even through a
    // base pointer. A class without DECLARE_DYNAMIC reports its nearest ancestor's record.
    BOOL IsKindOf(const CRuntimeClass* rc) const { return GetRuntimeClass()->IsDerivedFrom(rc); }

protected:
    // Protected, so a CObject is only ever built as part of a derived object.
    CObject() = default;
};

// Exceptions
class CException : public CObject {
public:
    // Uses delete this, so only call it on a heap-allocated exception and do not touch the object
    // afterwards.
    void Delete() { delete this; }
};
class CMemoryException : public CException {};
[[noreturn]] void AFXAPI AfxThrowMemoryException();

// Diagnostics: TRACE writes a line with the source file and line to the debugger output; ASSERT
// reports a failed condition the same way and goes on.
void AFXAPI AfxTrace(const char* file, int line, LPCWSTR format, ...);
void AFXAPI AfxAssertFailedLine(const char* file, int line);
// The format is wide, so callers pass L"" literals. The file and line are those of the call site.
#define TRACE(...) ::AfxTrace(__FILE__, __LINE__, __VA_ARGS__)
// The condition is evaluated once and in every build, so side effects inside ASSERT always happen.
// That is why VERIFY can be a plain alias.
#define ASSERT(f) ((f) ? (void)0 : ::AfxAssertFailedLine(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)

// Strings
class CStringW {
public:
    CStringW() = default;
    // A null pointer gives an empty string instead of reaching std::wstring's constructor.
    CStringW(LPCWSTR text) : m_text(text ? text : L"") {}
    // A length of zero or less gives an empty string. A positive length is not checked, so text
    // must hold at least that many characters.
    CStringW(LPCWSTR text, int length) : m_text(text ? std::wstring(text, length > 0 ? length : 0) : L"") {}
    CStringW(const std::wstring& text) : m_text(text) {}
    // The pointer aims into the internal buffer and stays valid only until the string is changed
    // or destroyed.
    operator LPCWSTR() const { return m_text.c_str(); }
    LPCWSTR GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    BOOL LoadStringW(UINT id);
    CStringW& operator=(LPCWSTR text) {
        m_text = text ? text : L"";
        return *this;
    }
    CStringW& operator+=(const CStringW& other) {
        m_text += other.m_text;
        return *this;
    }
    // Each operator treats a null LPCWSTR as empty, like the constructor does. The result is a new
    // string and neither operand changes.
    friend CStringW operator+(const CStringW& a, const CStringW& b) { return CStringW(a.m_text + b.m_text); }
    friend CStringW operator+(LPCWSTR a, const CStringW& b) { return CStringW(std::wstring(a ? a : L"") + b.m_text); }
    friend CStringW operator+(const CStringW& a, LPCWSTR b) { return CStringW(a.m_text + (b ? b : L"")); }
    // Compares the characters exactly, so the test is case-sensitive.
    bool operator==(const CStringW& other) const { return m_text == other.m_text; }
    const std::wstring& str() const { return m_text; }

private:
    std::wstring m_text;
};
typedef CStringW CString;

// Geometry
class CRect : public tagRECT {
public:
    // Zero-filled, so an unset rectangle is empty and sits at the origin.
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) : tagRECT(r) {}
    // No normalisation is done, so a reversed rectangle gives a negative width: CRect(10, 0, 4,
    // 0).Width() is -6.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Lets a CRect go straight to calls taking LPRECT or LPCRECT, such as GetClientRect.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int x0, int y0) : tagPOINT{x0, y0} {}
};

// Message maps
class CCmdTarget;
// Each map entry stores one of these. AFX_THUNK makes it from a lambda that casts the target back
// to the map's class and unpacks the parameters.
typedef LRESULT (*AFX_PMSGTHUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
// Command entries fill nCode and the range nID..nLastID, and ON_COMMAND sets both ends to the same
// id. Window-message entries leave those three fields at zero. A table ends at an entry whose
// nMessage is zero and whose pfn is null.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_PMSGTHUNK pfn;  // calls the handler with the message's parameters unpacked
};
// pfnGetBaseMap names the base class's GetThisMessageMap, which chains each class's table to its
// base's.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};
#define CN_COMMAND 0

// Leaves access at protected for whatever follows it in the class. Its override requires a class
// derived from CCmdTarget.
#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens the definition of GetThisMessageMap and its entry array. The ON_ macros placed after it
// each end in a comma, so together they form the array's initialisers. ThisClass is the type
// AFX_THUNK casts to.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Appends the terminating entry, closes the array and builds the map. Both are function-local
// statics created on the first call.
#define END_MESSAGE_MAP()                                                        \
    {0, 0, 0, 0, nullptr}                                                        \
    }                                                                            \
    ;                                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                          \
    }

// The lambda captures nothing, so it converts to AFX_PMSGTHUNK. The static_cast is only correct
// when the dispatcher passes an object of this map's class or a class derived from it.
#define AFX_THUNK(body) [](CCmdTarget * _target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
    (void)wParam;                                                                            \
    (void)lParam;                                                                            \
    auto* _this = static_cast<ThisClass*>(_target);                                          \
    body                                                                                     \
}
// The handler takes no arguments. wParam and lParam are dropped and the entry reports 0.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AFX_THUNK((_this->*(memberFxn))(); return 0;)},
// The handler sees the raw wParam and lParam, and its LRESULT becomes the message's result.
#define ON_MESSAGE(message, memberFxn) \
    {(UINT)(message), 0, 0, 0, AFX_THUNK(return (_this->*(memberFxn))(wParam, lParam);)},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, 0, AFX_THUNK(_this->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK(_this->OnPaint(); return 0;)},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, 0, AFX_THUNK(return reinterpret_cast<LRESULT>(_this->OnQueryDragIcon());)},
// The width and height are the low and high words of lParam, cast to short. For example, lParam
// 0x00C80190 gives cx 400 and cy 200.
#define ON_WM_SIZE()                                                                                          \
    {WM_SIZE, 0, 0, 0,                                                                                        \
     AFX_THUNK(_this->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),                   \
                             static_cast<short>(HIWORD(lParam)));                                             \
               return 0;)},
// lParam is taken as a pointer to the HELPINFO the sender filled in, and the handler's BOOL
// becomes the result.
#define ON_WM_HELPINFO() \
    {WM_HELP, 0, 0, 0, AFX_THUNK(return _this->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));)},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, AFX_THUNK(_this->OnNcDestroy(); return 0;)},

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Routes a command (WM_COMMAND with its identifier and notification code) through the maps.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Lets CWnd reach the protected map functions of any command target, not only of its own
    // object.
    friend class CWnd;
};

class CMenu;
class CDC;
class CDataExchange;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    // Null while no window is attached, so GetSafeHwnd and the HWND conversion then return null.
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;
    // Copying is disabled so that two objects never claim the same window.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }
    static CWnd* PASCAL FromHandlePermanent(HWND hwnd);

    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    CMenu* GetSystemMenu(BOOL bRevert) const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    // These forward m_hWnd unchanged, so a detached object passes a null handle to the API.
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    virtual BOOL DestroyWindow();
    int MessageBoxW(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    // Attaches this object to a window and makes the class library's procedure its procedure.
    BOOL SubclassWindow(HWND hwnd);
    HWND Detach();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default processing of the message being handled.
    LRESULT Default();

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg void OnNcDestroy();
    virtual void PostNcDestroy() {}

    WNDPROC m_pfnSuper = nullptr;  // the window's procedure before the class library took it
    const MSG* m_pCurrentMsg = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CDataExchange {
public:
    // Members are initialised in declaration order, which matches the initialiser list.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // explicit keeps a bare template id from converting silently to a CDialog.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Creates the dialog from its template and runs it modally; returns EndDialog's result, or -1
    // when the dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    afx_msg void OnPaint() { CWnd::OnPaint(); }

    LPCWSTR m_lpszTemplateName;
    CWnd* m_pParentWnd;
    // Starts at -1, the value DoModal returns when the dialog cannot be created.
    INT_PTR m_nModalResult = -1;
    bool m_bContinueModal = false;
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;
    // Returns FALSE unless a derived class overrides it.
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance();
};

// Bit flags for m_dwRestartManagerSupportFlags. Combine them with |, so both together give 0x03.
#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01
#define AFX_RESTART_MANAGER_SUPPORT_RECOVERY 0x02
#define AFX_IDS_APP_TITLE 0xE000
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
#define WM_COMMANDHELP 0x0365

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    LPCWSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;

    BOOL InitInstance() override;
    int ExitInstance() override;
    HICON LoadIcon(UINT nIDResource) const;
    virtual int DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    // Sets the names and handles of the running program; the entry point calls it once.
    void SetCurrentHandles();

    afx_msg void OnHelp();

protected:
    std::wstring m_strAppName, m_strExeName, m_strHelpFilePath;
    DECLARE_MESSAGE_MAP()
};

CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// Menus
class CMenu : public CObject {
public:
    HMENU m_hMenu = nullptr;
    CMenu() = default;
    ~CMenu() override;
    // Copying is disabled so that two objects never share one m_hMenu.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    BOOL LoadMenuW(UINT nIDResource);
    BOOL AppendMenuW(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // A wrapper for a menu the caller does not own; it lives as long as the menu.
    static CMenu* PASCAL FromHandle(HMENU hMenu);

private:
    bool m_bTemporary = false;
};
// windows.h has no LoadMenu mapping, so this one lets program code write menu.LoadMenu(id) and
// reach LoadMenuW.
#define LoadMenu LoadMenuW

// Device contexts
class CDC : public CObject {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    // Draws with m_hDC as it stands, so m_hDC must already hold a device context.
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
};
// Holds the window handle and a PAINTSTRUCT, the two arguments that BeginPaint and EndPaint take.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};
