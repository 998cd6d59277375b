// The program's entry point: the C run time has constructed the application object; connect the
// linked driver to the screen and run the class library's entry point.
#include <afxwin.h>

#include "drivers/driver.h"

#include <cstdio>
#include <string>

int main() {
    const driver::Driver& linked = driver::LinkedDriver();
    std::string whyNot;
    if (linked.Open && !linked.Open(&whyNot)) {
        std::fprintf(stderr, "TessalyApp: cannot start: %s\n", whyNot.c_str());
        return 1;
    }
    driver::Install(&linked);
    return AfxWinMain(::GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
