// The dialog manager: windows made from dialog templates, the dialog keys, EndDialog, dialog
// units, and message boxes.
#include "core.h"
#include "dialogtemplate.h"
#include "drivers/driver.h"

#include <glib.h>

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

struct MessageBoxState {
    UINT type = MB_OK;
    bool done = false;
    int result = 0;
};

bool HasCancel(UINT type) {
    return (type & MB_TYPEMASK) == MB_OKCANCEL;
}

LRESULT CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FromHandle(hwnd);
    auto* state = w ? reinterpret_cast<MessageBoxState*>(w->userData) : nullptr;
    if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto finish = [state](int id) {
        state->result = id;
        state->done = true;
    };
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const UINT buttons = state->type & MB_TYPEMASK;
            const bool valid = id == IDOK                    ? buttons != MB_YESNO
                               : id == IDCANCEL              ? buttons == MB_OKCANCEL
                               : (id == IDYES || id == IDNO) ? buttons == MB_YESNO
                                                             : false;
            if (valid && !state->done) finish(id);
            return 0;
        }
        case WM_CLOSE:
            // A box with a Cancel button is cancelled; a box with only OK answers OK; Yes/No stays.
            if (HasCancel(state->type)) {
                finish(IDCANCEL);
            } else if ((state->type & MB_TYPEMASK) == MB_OK) {
                finish(IDOK);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                finish((state->type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK);
            } else if (wParam == VK_ESCAPE) {
                SendMessageW(hwnd, WM_CLOSE, 0, 0);
            }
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
    state.type = type;
    FromHandle(box)->userData = reinterpret_cast<LONG_PTR>(&state);
    FromHandle(box)->style |= WS_VISIBLE;

    // The owner takes no input while its box is open, as on Windows.
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner) EnableWindow(owner, FALSE);
    if (driver::Current().ShowMessageBox) {
        driver::Current().ShowMessageBox(box,
                                         driver::MessageBoxInfo{owner, text ? text : L"", captionText, type});
    }
    if (owner) FromHandle(owner)->lastActivePopup = box;
    RunNestedLoop(state.done);
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (Window* w = FromHandle(box)) w->userData = 0;
    DestroyWindow(box);
    // The driver shows the box itself (it is not mirrored) and takes it off the screen now.
    if (driver::Current().DestroyTopLevel) driver::Current().DestroyTopLevel(box);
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

// Marks a dialog's modal run as finished with a result; the loop running it notices.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Window* w = FromHandle(dialog);
    if (!w || !w->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->dialog->ended = true;
    w->dialog->result = result;
    g_main_context_wakeup(nullptr);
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
