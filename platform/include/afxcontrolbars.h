// The shell manager and the visual managers of the class library's control bars.
#pragma once
#include <afxwin.h>

// The shell manager: the class library's access to the shell namespace (folder pickers and the
// like). This program calls none of its services; on this platform the object only exists while
// the application holds it.
class CShellManager : public CObject {
public:
    CShellManager();
    ~CShellManager() override;
    static int LiveCount();
};

// Visual managers draw the class library's control bars. The default manager is created from its
// run-time class on first use and deleted by ControlBarCleanUp.
class CMFCVisualManager : public CObject {
    DECLARE_DYNCREATE(CMFCVisualManager)
public:
    CMFCVisualManager() = default;
    static void SetDefaultManager(const CRuntimeClass* pRTI);
    static CMFCVisualManager* GetInstance();
    static void DestroyInstance();
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
    DECLARE_DYNCREATE(CMFCVisualManagerWindows)
public:
    CMFCVisualManagerWindows() = default;
};

// Frees what the control bars and visual managers hold.
void AFXAPI ControlBarCleanUp();
