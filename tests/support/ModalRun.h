// Running the main dialog modally in a test: a script runs inside the modal loop and ends it.
#pragma once

#include "TessalyApp.h"

#include <glib.h>

#include <functional>
#include <memory>

namespace modal_run {

// Runs a script once the loop now starting is running (from an idle callback of the loop).
inline void WhenRunning(std::function<void()> script) {
    auto* owned = new std::function<void()>(std::move(script));
    g_idle_add_once(
        [](gpointer data) {
            std::unique_ptr<std::function<void()>> s(static_cast<std::function<void()>*>(data));
            (*s)();
        },
        owned);
}

// Runs a dialog modally as the application's main window, as InitInstance does, with a script
// running inside its loop; returns the modal result.
template <typename Dialog>
INT_PTR AsMainWindow(Dialog& dlg, std::function<void()> script) {
    theApp.m_pMainWnd = &dlg;
    WhenRunning(std::move(script));
    const INT_PTR result = dlg.DoModal();
    if (theApp.m_pMainWnd == &dlg) theApp.m_pMainWnd = nullptr;
    return result;
}

}  // namespace modal_run
