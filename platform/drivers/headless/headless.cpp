// The headless driver: records what would be shown; message boxes are answered by a responder.
#include "headless.h"

namespace headless {
namespace {

// Each driver callback below appends here in call order; ClearRecord empties it.
Record g_record;
MessageBoxResponder g_responder;
// Read only by Open; it stays true until a test calls SetDisplayAvailable(false), so Open succeeds
// by default.
bool g_displayAvailable = true;
// A fixed screen with nothing on it but the windows, and a window system that minimises them.
constexpr RECT kScreen{0, 0, 1280, 800};
// Starts as the whole fixed screen, and SetWorkArea(nullptr) puts it back.
RECT g_workArea = kScreen;
bool g_canMinimize = true;

bool Open(std::string* whyNot) {
    // The reason is written only on failure and only when the caller passed somewhere to write it.
    if (!g_displayAvailable && whyNot) *whyNot = "no display (headless driver told so)";
    return g_displayAvailable;
}

void CreateTopLevel(HWND hwnd, const driver::TopLevelInfo&) {
    g_record.created.push_back(hwnd);
}

void DestroyTopLevel(HWND hwnd) {
    g_record.destroyed.push_back(hwnd);
}

void ShowTopLevel(HWND hwnd, int cmd) {
    g_record.showCommands.emplace_back(hwnd, cmd);
}

void ShowMessageBox(HWND box, const driver::MessageBoxInfo& info) {
    // Recorded before answering, so a responder already finds the box in Recorded().messageBoxes.
    g_record.messageBoxes.push_back({box, info});
    if (g_responder) {
        g_responder(box, info);
    } else {
        // Without a responder, the box gets IDOK through AnswerMessageBox, which reports it as a
        // command on the box.
        AnswerMessageBox(box, IDOK);
    }
}

void ShowSystemMenu(HWND hwnd, HMENU menu) {
    g_record.systemMenus.emplace_back(hwnd, menu);
}

void SetCapture(HWND hwnd, bool captured) {
    g_record.captures.emplace_back(hwnd, captured);
}

void DrawIcon(void*, int x, int y, HICON icon) {
    // The drawing target is untyped and ignored, so each entry records a null window.
    g_record.drawnIcons.push_back({nullptr, x, y, icon});
}

bool GetWorkArea(HWND, RECT* workArea) {
    *workArea = g_workArea;
    return true;
}

bool CanMinimize(HWND) {
    return g_canMinimize;
}

// Built once at static initialisation; d{} value-initialises it, so entries not assigned here stay
// null.
const driver::Driver kHeadless = [] {
    driver::Driver d{};
    d.name = "headless";
    d.Open = Open;
    d.CreateTopLevel = CreateTopLevel;
    d.DestroyTopLevel = DestroyTopLevel;
    d.ShowTopLevel = ShowTopLevel;
    d.ShowMessageBox = ShowMessageBox;
    d.ShowSystemMenu = ShowSystemMenu;
    d.SetCapture = SetCapture;
    d.DrawIcon = DrawIcon;
    d.GetWorkArea = GetWorkArea;
    d.CanMinimize = CanMinimize;
    return d;
}();

}  // namespace

Record& Recorded() {
    return g_record;
}
void ClearRecord() {
    g_record = Record{};
}
void SetMessageBoxResponder(MessageBoxResponder responder) {
    // An empty function restores the default IDOK answer.
    g_responder = std::move(responder);
}
void AnswerMessageBox(HWND box, int id) {
    driver::ReportCommand(box, static_cast<UINT>(id));
}
void SetDisplayAvailable(bool available) {
    g_displayAvailable = available;
}
void SetWorkArea(const RECT* workArea) {
    g_workArea = workArea ? *workArea : kScreen;
}
void SetCanMinimize(bool canMinimize) {
    g_canMinimize = canMinimize;
}

}  // namespace headless

const driver::Driver& driver::LinkedDriver() {
    return headless::kHeadless;
}
