#include "process/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace quav {

void PrepareProcess()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free descriptor is the closed one.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd)
            ::close(null);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace quav
