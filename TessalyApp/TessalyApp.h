// The application object.
#pragma once

#include "framework.h"
#include "resource.h"

class CTessalyAppApp : public CWinApp {
public:
    CTessalyAppApp();

    // Runs the main dialog modally, then returns FALSE so no message loop starts.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CTessalyAppApp theApp;
