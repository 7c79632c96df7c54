#include "standard_streams.h"

namespace quav::sim {

// Streams on this system never change the bytes.
void UseBinaryStandardStreams() {}

}  // namespace quav::sim
