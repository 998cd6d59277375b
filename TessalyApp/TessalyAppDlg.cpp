// The main dialog: initialisation, the About box, minimised painting, sizing and posted tasks.
#include "TessalyAppDlg.h"

#include "TessalyApp.h"
#include "TessalyAppConfig.h"

#include <map>
#include <memory>

CTessalyAppDlg::CTessalyAppDlg(CWnd* pParent /*=nullptr*/)
    : CDialog(IDD_TESSALYAPP_DIALOG, pParent), m_modeId(0), m_reserved(0) {
    m_appIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_moduleInstance = GetModuleHandleW(nullptr);
}

CTessalyAppDlg::~CTessalyAppDlg() {}

void CTessalyAppDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CTessalyAppDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_SIZE()
    ON_COMMAND(IDM_ABOUT, &CTessalyAppDlg::OnAbout)
END_MESSAGE_MAP()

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

    return TRUE;
}

void CTessalyAppDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAboutBox();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CTessalyAppDlg::OnAbout() { ShowAboutBox(); }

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
HCURSOR CTessalyAppDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_appIcon); }

void CTessalyAppDlg::OnSize(UINT, int, int) {}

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

void CTessalyAppDlg::RegisterTask(HWND hwnd, std::function<void()>* task) { PendingTasks()[task] = hwnd; }

void CTessalyAppDlg::ForgetTask(std::function<void()>* task) { PendingTasks().erase(task); }
