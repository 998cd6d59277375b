// Installs the headless driver before any test runs.
#include "drivers/driver.h"

namespace {
const bool g_installed = [] {
    driver::Install(&driver::LinkedDriver());
    return true;
}();
}  // namespace
