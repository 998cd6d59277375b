// Hosting of embedded controls.
#pragma once
#include <afxwin.h>

// Lets the class library host embedded controls. There is no control hosting on this platform
// beyond what the program itself creates; the request is recorded.
void AFXAPI AfxEnableControlContainer(void* pOccManager = nullptr);
bool AFXAPI AfxControlContainerEnabled();
