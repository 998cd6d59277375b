// The COM template library subset: counted references, COM objects and handler callbacks.
#pragma once

#include <wrl/client.h>
#include <wrl/event.h>
#include <wrl/implements.h>
