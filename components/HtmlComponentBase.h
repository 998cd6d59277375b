// The base of the main dialog's components.
#pragma once

#include "framework.h"

class CHtmlComponentBase {
public:
    // A window message offered to the component; true when the component has handled it.
    virtual bool FilterWindowMessage(HWND, UINT, WPARAM, LPARAM) { return false; }

    virtual ~CHtmlComponentBase() {}
};
