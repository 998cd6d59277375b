// The program's entry point: the C run time has constructed the application object; connect the
// linked driver to the screen and run the class library's entry point.
#include <afxwin.h>

#include "drivers/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Standard input, output and error are open from the first file the program opens on: one that
// was closed when the program started is opened on /dev/null. Otherwise the next file or socket
// opened (the display's connection) would take its number, and diagnostics would be written into
// it. Runs before the run time constructs the program's objects.
__attribute__((constructor(101))) void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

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
