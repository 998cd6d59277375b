// The record of calls to services that have no effect of their own here.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// The calls a program made to the services that have no effect of their own here (common
// controls, COM apartments, the class library's control bars and hosting), in order, one line
// each: "InitCommonControlsEx(8,0xff)", "CoInitializeEx(0x6)", "ControlBarCleanUp" ...
std::vector<std::string>& ServiceCalls();

}  // namespace win32
