// Runs the main dialog with its browser created on the test runtime, for tests of the view
// component's operations.
#pragma once

#include <gtest/gtest.h>

#include "HtmlViewComponent.h"
#include "ModalRun.h"
#include "TestRuntime.h"
#include "TessalyApp.h"
#include "TessalyAppDlg.h"
#include "drivers/driver.h"
#include "headless.h"

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test_runtime::Reset();
        headless::ClearRecord();
        headless::SetMessageBoxResponder(nullptr);
        theApp.SetCurrentHandles();
    }
    void TearDown() override {
        test_runtime::Reset();
        EXPECT_EQ(test_runtime::LiveObjects(), 0) << "a browser object outlived the dialog";
    }

    // Runs the dialog modally: once its browser exists, the script runs inside the modal loop
    // with the call log cleared, and then the dialog is closed (even when the script gave up). A
    // browser that does not come to exist fails the test, and the script does not run.
    static void WithBrowser(const std::function<void(CTessalyAppDlg&)>& script) {
        CTessalyAppDlg dlg;
        modal_run::AsMainWindow(dlg, [&] {
            const bool environment = test_runtime::CompleteEnvironment();
            const bool controller = environment && test_runtime::CompleteController();
            if (controller && dlg.FindComponent<CHtmlViewComponent>() != nullptr) {
                test_runtime::ClearCalls();
                script(dlg);
            } else {
                ADD_FAILURE() << "the browser was not created (environment "
                              << (environment ? "made" : "not made") << ", controller "
                              << (controller ? "made" : "not made") << ")";
            }
            driver::ReportCloseRequest(dlg.GetSafeHwnd());
        });
    }

    // The runtime calls since the last look, which forgets them.
    static std::vector<std::string> TakeCalls() {
        auto calls = test_runtime::Calls();
        test_runtime::ClearCalls();
        return calls;
    }

    // The controller's bounds, set from outside the component.
    static void SetControllerBounds(CTessalyAppDlg& dlg, RECT bounds) {
        dlg.GetBrowserController()->put_Bounds(bounds);
        test_runtime::ClearCalls();
    }

    // A mouse message's long parameter: the two coordinates as 16-bit words.
    static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
};
