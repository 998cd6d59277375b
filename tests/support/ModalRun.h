// Running the main dialog modally in a test: a script runs inside the modal loop and ends it.
#pragma once

#include <gtest/gtest.h>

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

// A bound on a modal run: if the application's main window is still running when it passes, the
// test fails and the window is ended (then destroyed, if ending it was not enough), so that a
// test that goes wrong reports within seconds instead of waiting for the runner's timeout.
class Watchdog {
public:
    static constexpr guint kSeconds = 10;

    explicit Watchdog(const char* what, guint seconds = kSeconds) : what_(what), seconds_(seconds) {
        id_ = g_timeout_add_seconds(seconds, Fire, this);
    }
    ~Watchdog() { g_source_remove(id_); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static gboolean Fire(gpointer data) {
        auto* self = static_cast<Watchdog*>(data);
        ADD_FAILURE() << self->what_ << " was still running after " << self->seconds_ << " s";
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main->GetSafeHwnd() != nullptr) {
            auto* dialog = dynamic_cast<CDialog*>(main);
            if (self->firings_++ == 0 && dialog != nullptr) {
                dialog->EndDialog(-1);
            } else {
                main->DestroyWindow();
            }
        }
        return G_SOURCE_CONTINUE;
    }

    const char* what_;
    guint seconds_;
    guint id_ = 0;
    int firings_ = 0;
};

// Runs a dialog modally as the application's main window, as InitInstance does, with a script
// running inside its loop; returns the modal result. A script that gives up on a fatal failure
// ends the run at once; a run that goes on past the bound is ended by the watchdog.
template <typename Dialog>
INT_PTR AsMainWindow(Dialog& dlg, std::function<void()> script, guint boundSeconds = Watchdog::kSeconds) {
    theApp.m_pMainWnd = &dlg;
    WhenRunning([&dlg, script = std::move(script)] {
        script();
        if (::testing::Test::HasFatalFailure() && dlg.GetSafeHwnd() != nullptr) dlg.EndDialog(-1);
    });
    INT_PTR result;
    {
        Watchdog bound("the dialog's modal run", boundSeconds);
        result = dlg.DoModal();
    }
    if (theApp.m_pMainWnd == &dlg) theApp.m_pMainWnd = nullptr;
    return result;
}

}  // namespace modal_run
