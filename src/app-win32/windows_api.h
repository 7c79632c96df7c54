#pragma once

// The system's headers, less their obsolete Yield() macro, which would eat
// the download host's function of that name.
#include <windows.h>

#undef Yield
