// The dialog manager: windows made from dialog templates, the dialog keys, EndDialog, dialog
// units, and message boxes.
#include "core.h"
#include "dialogtemplate.h"
#include "drivers/driver.h"

namespace win32 {

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kMessageBoxClass[] = L"#32770:MessageBox";

// Base units of the dialog font ("MS Shell Dlg" 8 point at 96 dots per inch): the average
// character is 6 pixels wide and 13 high, so 4 horizontal and 8 vertical dialog units map to them.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

int MulDivRound(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void EnsureDialogClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DialogWindowProc;
    wc.lpszClassName = kDialogClass;
    RegisterClassExW(&wc);
    registered = true;
}

// The class procedure of dialog windows: the dialog procedure first, then the dialog manager's
// defaults, as DefDlgProc does.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FromHandle(hwnd);
    if (w && w->dialog && w->dialog->proc) {
        w->dialogResult = 0;
        INT_PTR handled = w->dialog->proc(hwnd, msg, wParam, lParam);
        if (handled) {
            if (msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON) return handled;
            return FromHandle(hwnd) ? FromHandle(hwnd)->dialogResult : 0;
        }
    }
    switch (msg) {
        case WM_CLOSE:
            // The close box and the system menu's Close mean Cancel to a dialog.
            SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            return 0;
        case DM_GETDEFID:
            return MAKELONG(IDOK, DC_HASDEFID);
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// What a box of a type shows: its buttons with their ids and labels, its icon, and whether it
// can be closed. A type whose buttons this platform lacks gets OK.
driver::MessageBoxInfo DecideMessageBox(HWND owner, LPCWSTR text, const std::wstring& caption, UINT type) {
    driver::MessageBoxInfo info{
        owner, text ? text : L"", caption, type, {}, IDOK, driver::MessageBoxIcon::None, true};
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            info.buttons = {{IDOK, L"&OK"}, {IDCANCEL, L"&Cancel"}};
            break;
        case MB_YESNO:
            // Yes/No has no answer for a close request, so the box cannot be closed.
            info.buttons = {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
            info.closable = false;
            break;
        default:
            info.buttons = {{IDOK, L"&OK"}};
            break;
    }
    info.defaultId = info.buttons.front().id;
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            info.icon = driver::MessageBoxIcon::Error;
            break;
        case MB_ICONQUESTION:
            info.icon = driver::MessageBoxIcon::Question;
            break;
        case MB_ICONEXCLAMATION:
            info.icon = driver::MessageBoxIcon::Warning;
            break;
        case MB_ICONASTERISK:
            info.icon = driver::MessageBoxIcon::Information;
            break;
        default:
            break;
    }
    return info;
}

bool HasButton(const driver::MessageBoxInfo& info, int id) {
    for (const auto& b : info.buttons) {
        if (b.id == id) return true;
    }
    return false;
}

// What closing a box answers: Cancel where it has one, else its only button; 0 when it cannot be
// closed.
int CloseAnswer(const driver::MessageBoxInfo& info) {
    if (!info.closable) return 0;
    if (HasButton(info, IDCANCEL)) return IDCANCEL;
    return info.buttons.size() == 1 ? info.buttons.front().id : 0;
}

struct MessageBoxState {
    driver::MessageBoxInfo info;
    bool ownerDisabled = false;  // the box disabled its owner and enables it again
    bool onScreen = false;       // the driver shows the box
    bool done = false;
    int result = 0;
};

// Takes the box off the screen and gives its owner input again.
void TakeDown(HWND box, MessageBoxState& state) {
    if (Window* w = FromHandle(box)) w->style &= ~WS_VISIBLE;
    if (state.onScreen && driver::Current().DestroyTopLevel) driver::Current().DestroyTopLevel(box);
    state.onScreen = false;
    if (state.ownerDisabled) {
        state.ownerDisabled = false;
        Window* owner = FromHandle(state.info.owner);
        if (owner && !owner->destroying) EnableWindow(state.info.owner, TRUE);
    }
}

// Answers the box, as EndDialog ends a dialog: it leaves the screen at once, and MessageBoxW
// returns the answer as soon as the loops above the box's own return.
void EndBox(HWND box, MessageBoxState& state, int result) {
    if (state.done) return;
    state.done = true;
    state.result = result;
    TakeDown(box, state);
    ModalLoopEnded();
}

LRESULT CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FromHandle(hwnd);
    auto* state = w ? reinterpret_cast<MessageBoxState*>(w->userData) : nullptr;
    if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_COMMAND:
            if (HasButton(state->info, LOWORD(wParam))) EndBox(hwnd, *state, LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            if (const int answer = CloseAnswer(state->info)) EndBox(hwnd, *state, answer);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                EndBox(hwnd, *state, state->info.defaultId);
            } else if (wParam == VK_ESCAPE) {
                SendMessageW(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_DESTROY:
            // Destroyed while open (with its owner): the box ends with no answer, as on Windows.
            EndBox(hwnd, *state, 0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param) {
    DialogTemplate tpl;
    if (!ParseDialogTemplate(data, size, &tpl)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    EnsureDialogClass();
    RECT client{0, 0, MulDivRound(tpl.cx, kBaseUnitX, 4), MulDivRound(tpl.cy, kBaseUnitY, 8)};
    const int x = MulDivRound(tpl.x, kBaseUnitX, 4), y = MulDivRound(tpl.y, kBaseUnitY, 8);
    Window frame{};
    frame.style = tpl.style;
    frame.clientRect = {x, y, x + client.right, y + client.bottom};
    UpdateWindowRectFromClient(frame);
    const DWORD style = tpl.style;
    HWND hwnd = CreateWindowImpl(
        tpl.exStyle, kDialogClass, tpl.caption.c_str(), style & ~WS_VISIBLE, frame.windowRect.left,
        frame.windowRect.top, frame.windowRect.right - frame.windowRect.left,
        frame.windowRect.bottom - frame.windowRect.top, parent, nullptr, instance, nullptr, true);
    if (!hwnd) return nullptr;
    Window* w = FromHandle(hwnd);
    w->dialog = std::make_unique<Dialog>();
    w->dialog->proc = proc;
    const LRESULT setFocus = SendMessageW(hwnd, WM_INITDIALOG, 0, param);
    if (!IsWindow(hwnd)) return nullptr;
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        SetActiveWindow(hwnd);
        if (setFocus) SetFocus(hwnd);
    }
    return hwnd;
}

bool DialogEnded(HWND hwnd, INT_PTR* result) {
    Window* w = FromHandle(hwnd);
    if (!w || !w->dialog) return true;
    if (result) *result = w->dialog->result;
    return w->dialog->ended;
}

INT_PTR RunMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = MessageBoxProc;
        wc.lpszClassName = kMessageBoxClass;
        RegisterClassExW(&wc);
        registered = true;
    }
    if (owner && !IsWindow(owner)) owner = nullptr;
    const std::wstring captionText = caption ? caption : L"Error";
    HWND box = CreateWindowImpl(0, kMessageBoxClass, captionText.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, CW_USEDEFAULT, 0,
                                CW_USEDEFAULT, 0, owner, nullptr, nullptr, nullptr, false);
    if (!box) return 0;
    MessageBoxState state;
    state.info = DecideMessageBox(owner, text, captionText, type);
    FromHandle(box)->userData = reinterpret_cast<LONG_PTR>(&state);
    FromHandle(box)->style |= WS_VISIBLE;

    // The owner takes no input while its box is open, as on Windows.
    state.ownerDisabled = owner && IsWindowEnabled(owner);
    if (state.ownerDisabled) EnableWindow(owner, FALSE);
    if (driver::Current().ShowMessageBox) {
        state.onScreen = true;
        driver::Current().ShowMessageBox(box, state.info);
    }
    if (Window* o = FromHandle(owner); o && IsWindow(box)) o->lastActivePopup = box;
    RunNestedLoop(state.done);
    // Also when WM_QUIT ended the loop: the box goes, and the owner takes input again.
    TakeDown(box, state);
    if (Window* w = FromHandle(box)) {
        w->userData = 0;
        DestroyWindow(box);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return state.done ? state.result : 0;
}

}  // namespace win32

using namespace win32;

// Creates a modeless dialog from a template in memory; the template is trusted to be whole.
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCVOID tpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    return CreateDialogFromTemplate(instance, tpl, SIZE_MAX, parent, proc, param);
}

// Handles the dialog keys for messages meant for the dialog: Enter is the default button (IDOK),
// Escape is Cancel. Every other message of the dialog is dispatched here too.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    HWND target = msg->hwnd;
    while (target && target != dialog) {
        Window* t = FromHandle(target);
        target = t && (t->style & WS_CHILD) ? t->parent : nullptr;
    }
    if (target != dialog) return FALSE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        int id = IDCANCEL;
        if (msg->wParam == VK_RETURN) {
            const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// Ends a dialog's modal run with a result. As on Windows, the owner takes input again and the
// dialog leaves the screen at once; the loop running the dialog ends as soon as the loops above it
// (message boxes open meanwhile) return.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Window* w = FromHandle(dialog);
    if (!w || !w->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->dialog->ended = true;
    w->dialog->result = result;
    if (w->owner && !IsWindowEnabled(w->owner)) EnableWindow(w->owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    ModalLoopEnded();
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!FromHandle(dialog) || !rect) return FALSE;
    rect->left = MulDivRound(rect->left, kBaseUnitX, 4);
    rect->right = MulDivRound(rect->right, kBaseUnitX, 4);
    rect->top = MulDivRound(rect->top, kBaseUnitY, 8);
    rect->bottom = MulDivRound(rect->bottom, kBaseUnitY, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits() {
    return MAKELONG(kBaseUnitX, kBaseUnitY);
}

// Shows a message box and runs a nested loop until it is answered; the owner is disabled meanwhile.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return static_cast<int>(RunMessageBox(owner, text, caption, type));
}
