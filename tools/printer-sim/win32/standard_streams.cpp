#include "standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace quav::sim {

// In text mode the C library would end the stream at a 0x1A byte and drop the
// CR of every CR LF pair, which firmware and fonts are full of.
void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace quav::sim
