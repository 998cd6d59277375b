// The platform headers the program is written on.
#pragma once

#include <afxwin.h>          // the class library's core and standard components
#include <afxdisp.h>         // control hosting
#include <afxcontrolbars.h>  // shell manager and visual managers
#include <commctrl.h>
#include <objbase.h>
#include <WebView2.h>
#include <WebView2EnvironmentOptions.h>
#include <dcomp.h>
#include <wrl.h>
