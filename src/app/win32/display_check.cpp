#include "display_check.h"

bool DisplayAvailable(int, char**)
{
    return true;  // a Windows session always has its desktop
}
