// The main dialog: initialisation, the About box, minimised painting, sizing and posted tasks.
#include "TessalyAppDlg.h"

#include "HtmlViewComponent.h"
#include "TessalyApp.h"
#include "TessalyAppConfig.h"

#include <map>
#include <memory>

using namespace Microsoft::WRL;

CTessalyAppDlg::CTessalyAppDlg(CWnd* pParent /*=nullptr*/)
    : CDialog(IDD_TESSALYAPP_DIALOG, pParent), m_modeId(0), m_reserved(0) {
    m_appIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_moduleInstance = GetModuleHandleW(nullptr);
}

CTessalyAppDlg::~CTessalyAppDlg() {}

void CTessalyAppDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

// clang-format off
BEGIN_MESSAGE_MAP(CTessalyAppDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_SIZE()
    ON_COMMAND(IDM_ABOUT, &CTessalyAppDlg::OnAbout)
END_MESSAGE_MAP()
// clang-format on

BOOL CTessalyAppDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    CMenu menu;
    menu.LoadMenu(IDR_MAIN_MENU);

    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // Add the About entry to the end of the system menu.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        BOOL bNameValid = strAboutMenu.LoadString(IDS_ABOUTBOX);
        ASSERT(bNameValid);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_appIcon, TRUE);
    SetIcon(m_appIcon, FALSE);

    StartBrowser();

    return TRUE;
}

void CTessalyAppDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAboutBox();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CTessalyAppDlg::OnAbout() {
    ShowAboutBox();
}

int CTessalyAppDlg::ShowAboutBox() {
    return ::MessageBoxW(nullptr, L"This application is designed and developed by " TESSALY_AUTHOR_NAME,
                         L"\u00A1Hola, mundo!", MB_OK | MB_ICONINFORMATION);
}

// Minimised, the dialog draws its icon centred in the client area.
void CTessalyAppDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);

    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    int x = (rect.Width() - cxIcon + 1) / 2;
    int y = (rect.Height() - cyIcon + 1) / 2;

    dc.DrawIcon(x, y, m_appIcon);
}

// The cursor shown while the minimised window is dragged.
HCURSOR CTessalyAppDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_appIcon);
}

void CTessalyAppDlg::OnSize(UINT, int, int) {
    LayoutComponents();
}

// The browser: environment, then controller and web view, then the start page.
void CTessalyAppDlg::StartBrowser() {
    ReleaseBrowser();
    m_compositionDevice = nullptr;

    auto options = Make<CoreWebView2EnvironmentOptionsBaseClass>();
    if (!options) {
        ShowEnvironmentError();
        return;
    }
    options->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE);

    HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(
        nullptr, nullptr, options.Get(),
        Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            this, &CTessalyAppDlg::OnEnvironmentCreated)
            .Get());
    if (FAILED(hr)) {
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
            TRACE(
                L"Couldn't find Microsoft Edge Browser installation. Do you have a version installed that is "
                L"compatible with this ");
        } else {
            ShowEnvironmentError();
        }
    }
}

void CTessalyAppDlg::ReleaseBrowser() {
    if (m_browserController) {
        m_browserController->Close();
        m_browserController = nullptr;
        m_browserView = nullptr;
    }
    m_environment = nullptr;
}

HRESULT CTessalyAppDlg::OnEnvironmentCreated(HRESULT, ICoreWebView2Environment* environment) {
    // A creation that failed brings no environment: report it as a failed start and stay without
    // a browser.
    if (!environment) {
        ShowEnvironmentError();
        return S_OK;
    }
    m_environment = environment;
    m_environment->CreateCoreWebView2Controller(
        GetSafeHwnd(), Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                           this, &CTessalyAppDlg::OnControllerCreated)
                           .Get());
    return S_OK;
}

HRESULT CTessalyAppDlg::OnControllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
    if (result != S_OK || !controller) {
        TRACE(L"Failed to create webview");
        return S_OK;
    }
    m_browserController = controller;

    ComPtr<ICoreWebView2> coreWebView2;
    m_browserController->get_CoreWebView2(&coreWebView2);
    if (!coreWebView2) {
        // A controller without a web view can show nothing: give it back, as after a failure.
        TRACE(L"Failed to create webview");
        m_browserController->Close();
        m_browserController = nullptr;
        return S_OK;
    }
    m_browserView = coreWebView2;

    const bool modeFlag = m_modeId == 195;
    AddComponent<CHtmlViewComponent>(this, m_compositionDevice.Get(), modeFlag);

    EventRegistrationToken token;
    m_browserView->add_WebMessageReceived(
        Callback<ICoreWebView2WebMessageReceivedEventHandler>(this, &CTessalyAppDlg::OnWebMessage).Get(),
        &token);

    if (m_browserView->Navigate(TESSALY_START_PAGE) == S_OK) {
        TRACE(L"Web Page Opened Successfully");
        LayoutComponents();
    }
    return S_OK;
}

void CTessalyAppDlg::ShowEnvironmentError() {
    ::MessageBoxW(nullptr, L"Failed to create webview environment", L"\u00A1Hola, mundo!",
                  MB_OK | MB_ICONINFORMATION);
}

// A page's string message is shown in a message box; anything else is not.
HRESULT CTessalyAppDlg::OnWebMessage(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR pwStr = nullptr;
    const HRESULT hr = args ? args->TryGetWebMessageAsString(&pwStr) : E_POINTER;
    if (FAILED(hr) || pwStr == nullptr) {
        CoTaskMemFree(pwStr);
        return S_OK;
    }
    CString receivedMessage(pwStr);
    CoTaskMemFree(pwStr);
    if (receivedMessage.IsEmpty()) return S_OK;
    AfxMessageBox(L"This message came from Javascript : " + receivedMessage, MB_OK);
    return S_OK;
}

// The view component gets the client rectangle as its available bounds.
void CTessalyAppDlg::LayoutComponents() {
    RECT availableBounds = {};
    GetClientRect(&availableBounds);
    if (auto* view = FindComponent<CHtmlViewComponent>()) view->SetViewBounds(availableBounds);
}

// The composition module's entry point, looked up once it can be found.
namespace {
PFN_DCompositionCreateDevice2 g_createDevice2 = nullptr;
}

HRESULT CTessalyAppDlg::CreateCompositionDevice(IUnknown* renderingDevice, REFIID iid, void** device) {
    HRESULT hr = E_FAIL;
    if (!g_createDevice2) {
        if (HMODULE module = LoadLibraryExW(L"dcomp.dll", nullptr, 0)) {
            FARPROC proc = GetProcAddress(module, "DCompositionCreateDevice2");
            g_createDevice2 = reinterpret_cast<PFN_DCompositionCreateDevice2>(reinterpret_cast<void*>(proc));
        }
    }
    if (g_createDevice2) hr = g_createDevice2(renderingDevice, iid, device);
    return hr;
}

// Posted tasks. Each heap copy is known here until it has run, so that only our own copies are
// run and a window destroyed with tasks still queued frees them.
namespace {

std::map<std::function<void()>*, HWND>& PendingTasks() {
    static std::map<std::function<void()>*, HWND> pending;
    return pending;
}

LRESULT CALLBACK RunPostedTask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_APP) {
        auto* task = reinterpret_cast<std::function<void()>*>(wParam);
        auto it = PendingTasks().find(task);
        if (it != PendingTasks().end() && it->second == hwnd) {
            PendingTasks().erase(it);
            std::unique_ptr<std::function<void()>> owned(task);
            (*owned)();
            return 0;
        }
    } else if (message == WM_NCDESTROY) {
        std::erase_if(PendingTasks(), [hwnd](const auto& entry) {
            if (entry.second != hwnd) return false;
            delete entry.first;
            return true;
        });
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

constexpr UINT_PTR kTaskReceiverId = 1;

}  // namespace

bool CTessalyAppDlg::EnsureTaskReceiver(HWND hwnd) {
    return ::IsWindow(hwnd) && SetWindowSubclass(hwnd, RunPostedTask, kTaskReceiverId, 0);
}

void CTessalyAppDlg::RegisterTask(HWND hwnd, std::function<void()>* task) {
    PendingTasks()[task] = hwnd;
}

void CTessalyAppDlg::ForgetTask(std::function<void()>* task) {
    PendingTasks().erase(task);
}
