// The headless driver: windows live in memory only, and a test scripts what the user does.
#pragma once

#include "drivers/driver.h"

#include <functional>
#include <string>
#include <vector>

namespace headless {

struct ShownMessageBox {
    HWND box;
    driver::MessageBoxInfo info;
};

struct DrawnIcon {
    HWND hwnd;
    int x;
    int y;
    HICON icon;
};

// What the driver was asked to show, in order.
struct Record {
    std::vector<HWND> created;
    std::vector<HWND> destroyed;  // windows, and message boxes, taken off the screen
    std::vector<ShownMessageBox> messageBoxes;
    std::vector<DrawnIcon> drawnIcons;
    std::vector<std::pair<HWND, HMENU>> systemMenus;
    std::vector<std::pair<HWND, bool>> captures;
    std::vector<std::pair<HWND, int>> showCommands;
};

Record& Recorded();
void ClearRecord();

// Answers each message box as it is shown. The default answers IDOK (as a click would, through
// the inbound door, so the box's nested loop handles it). A responder may do anything first,
// such as posting messages that the box's loop then dispatches.
using MessageBoxResponder = std::function<void(HWND box, const driver::MessageBoxInfo& info)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
void AnswerMessageBox(HWND box, int id);

// Makes the next Open fail, as a missing display would.
void SetDisplayAvailable(bool available);

// The work area a maximised window fills: the given one, or (null) the whole fixed screen.
void SetWorkArea(const RECT* workArea);
// Makes minimising fail, as on a screen without a window manager.
void SetCanMinimize(bool canMinimize);

}  // namespace headless
