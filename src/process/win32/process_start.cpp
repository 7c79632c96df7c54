#include "process/process_start.h"

namespace quav {

// Windows hands a program without standard handles no others in their place,
// and has no signal for a reader that went away.
void PrepareProcess() {}

}  // namespace quav
