// The shell manager, the visual managers and control hosting.
#include <afxcontrolbars.h>
#include <afxdisp.h>

#include "service_calls.h"

#include <string>

namespace {
// Number of CShellManager objects alive; LiveCount reads it.
int g_shellManagers = 0;
// Class chosen by SetDefaultManager; while it is null, GetInstance makes the base
// CMFCVisualManager.
const CRuntimeClass* g_defaultManagerClass = nullptr;
// The single instance, owned here and freed by DestroyInstance or ControlBarCleanUp.
CMFCVisualManager* g_visualManager = nullptr;
bool g_controlContainer = false;
}  // namespace

CShellManager::CShellManager() {
    ++g_shellManagers;
    win32::ServiceCalls().emplace_back("CShellManager");
}
CShellManager::~CShellManager() {
    --g_shellManagers;
    win32::ServiceCalls().emplace_back("~CShellManager");
}
int CShellManager::LiveCount() {
    return g_shellManagers;
}

IMPLEMENT_DYNCREATE(CMFCVisualManager, CObject)
IMPLEMENT_DYNCREATE(CMFCVisualManagerWindows, CMFCVisualManager)

// Selects the visual manager's class; the instance is made from it (the previous one is freed).
void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* pRTI) {
    win32::ServiceCalls().push_back(std::string("SetDefaultManager(") +
                                    (pRTI ? pRTI->m_lpszClassName : "null") + ")");
    // A null class or one not derived from CMFCVisualManager is logged and then ignored, leaving
    // the current class and instance as they were.
    if (!pRTI || !pRTI->IsDerivedFrom(RUNTIME_CLASS(CMFCVisualManager))) return;
    g_defaultManagerClass = pRTI;
    // The old instance is freed before the new one is made, so both never exist at once.
    DestroyInstance();
    g_visualManager = static_cast<CMFCVisualManager*>(pRTI->CreateObject());
}

CMFCVisualManager* CMFCVisualManager::GetInstance() {
    // Made on first use; after DestroyInstance, the next call makes a fresh instance of the chosen
    // class.
    if (!g_visualManager) {
        const CRuntimeClass* rc =
            g_defaultManagerClass ? g_defaultManagerClass : RUNTIME_CLASS(CMFCVisualManager);
        g_visualManager = static_cast<CMFCVisualManager*>(rc->CreateObject());
    }
    return g_visualManager;
}

void CMFCVisualManager::DestroyInstance() {
    // Deleting null does nothing, so repeated cleanup is harmless.
    delete g_visualManager;
    g_visualManager = nullptr;
}

void AFXAPI ControlBarCleanUp() {
    win32::ServiceCalls().emplace_back("ControlBarCleanUp");
    CMFCVisualManager::DestroyInstance();
}

// The argument is unused; the call only sets the flag that AfxControlContainerEnabled reports.
void AFXAPI AfxEnableControlContainer(void*) {
    win32::ServiceCalls().emplace_back("AfxEnableControlContainer");
    g_controlContainer = true;
}
bool AFXAPI AfxControlContainerEnabled() {
    return g_controlContainer;
}
