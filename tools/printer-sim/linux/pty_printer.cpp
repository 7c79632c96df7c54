#include "pty_printer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "fd.h"
#include "read_pace.h"
#include "stream_parser.h"

namespace quav::sim {

namespace {

// The link names our slave; a link that names anything else is somebody
// else's now and stays.
void RemoveLinkIfOurs(const std::string& link, const std::string& slavePath)
{
    std::vector<char> target(slavePath.size() + 2);
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n >= 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slavePath)
        ::unlink(link.c_str());
}

class PtyPrinter {
public:
    PtyPrinter(std::string link, std::uint64_t rate, ItemReporter& reporter) :
        link_(std::move(link)),
        reporter_(reporter),
        parser_([this](const Item& item) { reporter_.Report(item); }),
        pace_(rate)
    {}

    ~PtyPrinter()
    {
        if (linked_)
            RemoveLinkIfOurs(link_, slavePath_);
    }

    int Run()
    {
        if (const int rc = Setup(); rc != 0)
            return rc;
        std::fprintf(stderr, "quav-printer-sim: printer ready on %s (%s)\n", link_.c_str(), slavePath_.c_str());
        std::fflush(stderr);
        return Loop();
    }

private:
    int Setup()
    {
        // SIGHUP too: its terminal closed, leave no dangling link.
        signals_.Reset(WatchStopSignals());
        if (signals_.get() < 0)
            return SetupFailed("cannot watch for the stop signals", errno);

        termios raw{};
        ::cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&raw, B115200);
        ::cfsetospeed(&raw, B115200);
        int master = -1;
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
            return SetupFailed("cannot create a pseudo-terminal", errno);
        master_.Reset(master);
        // Held open for the whole run: while it is, a sender closing its end
        // leaves the master readable instead of hung up.
        slave_.Reset(slave);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char name[256];
        if (const int err = ::ttyname_r(slave, name, sizeof name); err != 0)
            return SetupFailed("cannot name the pseudo-terminal", err);
        slavePath_ = name;

        if (const int rc = MakeLink(); rc != 0)
            return rc;

        // A sender that leaves the terminal in exclusive mode would lock the
        // next one out, since our own descriptor keeps the terminal alive.
        closes_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (closes_.get() >= 0 &&
            ::inotify_add_watch(closes_.get(), slavePath_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
            closes_.Reset(-1);
        return 0;
    }

    int MakeLink()
    {
        struct stat st {};
        if (::lstat(link_.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "quav-printer-sim: %s exists and is not a symbolic link; not replacing it\n",
                             link_.c_str());
                return 2;
            }
            if (::unlink(link_.c_str()) != 0 && errno != ENOENT)
                return SetupFailed("cannot replace " + link_, errno);
        } else if (errno != ENOENT) {
            return SetupFailed("cannot use " + link_, errno);
        }
        if (::symlink(slavePath_.c_str(), link_.c_str()) != 0)
            return SetupFailed("cannot create the link " + link_, errno);
        linked_ = true;
        return 0;
    }

    int Loop()
    {
        std::vector<std::uint8_t> buffer(1 << 16);
        while (!reporter_.Done()) {
            // A paced printer leaves the terminal alone until it may read again.
            const std::chrono::milliseconds wait = pace_.Wait(ReadPace::Clock::now());
            pollfd fds[3] = {
                {wait.count() == 0 ? master_.get() : -1, POLLIN, 0},
                {signals_.get(), POLLIN, 0},
                {closes_.get(), POLLIN, 0},
            };
            if (::poll(fds, 3, wait.count() > 0 ? static_cast<int>(wait.count()) : -1) < 0) {
                if (errno == EINTR)
                    continue;
                return SetupFailed("cannot wait for data", errno);
            }
            if (fds[1].revents != 0)
                return Stop(buffer);
            if (closes_.get() >= 0 && fds[2].revents != 0) {
                ReleaseExclusive();
                // Whatever a sender wrote before closing is read before the
                // close counts.
                int waiting = 0;
                burstLeft_ = ::ioctl(master_.get(), FIONREAD, &waiting) == 0 ? static_cast<std::size_t>(waiting) : 0;
                burstEnding_ = true;
            }
            if (fds[0].revents != 0 || burstEnding_) {
                if (const int rc = Drain(buffer, true); rc != 0)
                    return rc;
            }
            if (burstEnding_ && burstLeft_ == 0) {
                burstEnding_ = false;
                if (!reporter_.Done())
                    parser_.EndOfBurst();
            }
        }
        return reporter_.AllOk() ? 0 : 1;
    }

    // Reads all that is there now, or what the pace allows; 0 or the exit
    // code of a broken terminal.
    int Drain(std::vector<std::uint8_t>& buffer, bool paced)
    {
        while (!reporter_.Done()) {
            const std::size_t allowed = paced ? pace_.Allowed(buffer.size(), ReadPace::Clock::now()) : buffer.size();
            if (allowed == 0)
                return 0;
            const ssize_t n = ::read(master_.get(), buffer.data(), allowed);
            if (n > 0) {
                const auto got = static_cast<std::size_t>(n);
                pace_.Took(got);
                received_ += got;
                burstLeft_ -= std::min(burstLeft_, got);
                parser_.Feed(std::span<const std::uint8_t>(buffer.data(), got));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                burstLeft_ = 0;
                return 0;
            }
            // Cannot happen while we hold the slave open; do not spin if it does.
            return SetupFailed("reading " + slavePath_ + " failed", n == 0 ? EIO : errno);
        }
        return 0;
    }

    // Bytes the sender wrote before the stop still count, however fast.
    int Stop(std::vector<std::uint8_t>& buffer)
    {
        if (const int rc = Drain(buffer, false); rc != 0)
            return rc;
        if (!reporter_.Done())
            parser_.Finish();
        if (received_ == 0) {
            std::fputs("quav-printer-sim: stopped before anything arrived\n", stderr);
            return 1;
        }
        return reporter_.AllOk() ? 0 : 1;
    }

    void ReleaseExclusive()
    {
        char events[4096];
        while (::read(closes_.get(), events, sizeof events) > 0) {
        }
        ::ioctl(slave_.get(), TIOCNXCL);
    }

    std::string link_;
    ItemReporter& reporter_;
    StreamParser parser_;
    Fd master_;
    Fd slave_;
    Fd signals_;
    Fd closes_;
    std::string slavePath_;
    bool linked_ = false;
    ReadPace pace_;
    std::uint64_t received_ = 0;
    // A sender closed the terminal: this much of what it wrote is still to
    // be read before its data counts as ended.
    bool burstEnding_ = false;
    std::size_t burstLeft_ = 0;
};

}  // namespace

int RunPtyPrinter(const std::string& link, std::uint64_t rate, ItemReporter& reporter)
{
    PtyPrinter printer(link, rate, reporter);
    return printer.Run();
}

}  // namespace quav::sim
