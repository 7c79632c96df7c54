/*
 * Plays a network printer: listens on a TCP port, feeds what arrives to the stream parser and
 * reports the items found. Setup must succeed before Loop runs; Loop then waits in a single poll()
 * for stop signals, new connections and data, and serves one connection at a time. Read moves
 * bytes from the socket to the record file and the parser, held back by the pace and by the
 * planned stall or reset. Each connection ends in EndConnection, which closes the parser's open
 * item before the socket, while the item count and the verdict run on across connections.
 */
#include "tcp_printer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "fd.h"
#include "read_pace.h"
#include "stream_parser.h"

namespace quav::sim {
namespace {

std::string Describe(const sockaddr* address, socklen_t length)
{
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (::getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    const std::string h = host;
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

class TcpPrinter {
public:
    TcpPrinter(const ListenOptions& options, ItemReporter& reporter) :
        options_(options),
        reporter_(reporter),
        parser_([this](const Item& item) { reporter_.Report(item); }),
        pace_(options.rate)
    {}

    ~TcpPrinter()
    {
        if (record_)
            std::fclose(record_);
    }

    int Run()
    {
        if (const int rc = Setup(); rc != 0)
            return rc;
        return Loop();
    }

private:
    int Setup()
    {
        // Blocks the stop signals before the record file or the socket is opened, so a stop during
        // setup waits on the descriptor until Loop() sees it.
        signals_.Reset(WatchStopSignals());
        if (signals_.get() < 0)
            return SetupFailed("cannot watch for the stop signals", errno);
        if (!options_.record.empty()) {
            record_ = std::fopen(options_.record.c_str(), "wb");
            if (!record_)
                return SetupFailed("cannot write " + options_.record, errno);
        }

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(options_.port);
        if (const int rc = ::getaddrinfo(options_.address.c_str(), port.c_str(), &hints, &found); rc != 0) {
            std::fprintf(stderr, "quav-printer-sim: %s: %s\n", options_.address.c_str(), ::gai_strerror(rc));
            return 2;
        }
        int error = 0;
        // Takes the first address that can be bound and listened on. A candidate that fails is
        // closed when fd goes out of scope; Release() hands over the good one without that close.
        for (const addrinfo* ai = found; ai && listener_.get() < 0; ai = ai->ai_next) {
            Fd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
            const int on = 1;
            if (fd.get() >= 0) {
                ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                // Has to come before listen(), or accepted connections would not start out with
                // the small buffer.
                SmallReceiveBuffer(fd.get());
            }
            if (fd.get() < 0 || ::bind(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd.get(), 8) != 0) {
                // Saved at once, because closing fd at the end of this pass may change errno. The
                // last failure is the one shown.
                error = errno;
                continue;
            }
            listener_.Reset(fd.Release());
        }
        ::freeaddrinfo(found);
        if (listener_.get() < 0)
            return SetupFailed("cannot listen on " + options_.address + ":" + port, error);

        // Read back from the socket, since with port 0 the system picks the port and the ready
        // line must show the real one.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &length);
        std::fprintf(stderr, "quav-printer-sim: printer ready on %s\n",
                     Describe(reinterpret_cast<sockaddr*>(&bound), length).c_str());
        std::fflush(stderr);
        return 0;
    }

    // A paced printer holds little unread, as a real one does, so the sender
    // feels the pace instead of filling the system's buffers at once: a
    // quarter of a second's worth, inherited by every connection.
    void SmallReceiveBuffer(int fd) const
    {
        if (options_.rate == 0)
            return;
        // A rate of 11520 gives 2880, raised to 4096; 1000000 gives 250000. The upper bound of
        // 262144 also keeps the result within an int.
        const int size = static_cast<int>(std::clamp<std::uint64_t>(options_.rate / 4, 4096, 256 * 1024));
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

    int Loop()
    {
        // Once the item limit is reached, an open connection is still served until it ends; the
        // loop stops when none is left.
        while (!reporter_.Done() || connection_.get() >= 0) {
            const bool open = connection_.get() >= 0;
            // A paced connection is left alone, hang-ups included, until it
            // may be read again.
            const std::chrono::milliseconds wait =
                open && !stalled_ ? pace_.Wait(ReadPace::Clock::now()) : std::chrono::milliseconds(0);
            const bool reading = open && !stalled_ && wait.count() == 0;
            // While a connection is open the listener asks for no events, so further senders wait
            // in the backlog. poll() skips a negative descriptor, which keeps a paced connection
            // from waking the loop too early.
            pollfd fds[3] = {
                {signals_.get(), POLLIN, 0},
                {listener_.get(), static_cast<short>(open ? 0 : POLLIN), 0},
                // A stalled connection is still watched for the sender going away.
                {reading || stalled_ ? connection_.get() : -1, static_cast<short>(reading ? POLLIN : 0), 0},
            };
            // Blocks without a time limit unless the pace sets one; a timeout leaves all revents
            // at zero and the next pass works out the wait anew.
            if (::poll(fds, 3, wait.count() > 0 ? static_cast<int>(wait.count()) : -1) < 0) {
                if (errno == EINTR)
                    continue;
                return SetupFailed("cannot wait for data", errno);
            }
            // Looked at before the other events, so a steady sender cannot put off a stop. Ending
            // the connection first lets its unfinished item count in the verdict.
            if (fds[0].revents != 0) {
                if (connection_.get() >= 0)
                    EndConnection("stopped");
                return Verdict();
            }
            if (fds[1].revents != 0)
                Accept();
            else if (fds[2].fd >= 0 && fds[2].revents != 0)
                Read();
        }
        return Verdict();
    }

    // Exit code 1 stands for nothing received or a malformed item. It looks at total_ because
    // received_ starts over with each connection.
    int Verdict() const
    {
        if (total_ == 0) {
            std::fputs("quav-printer-sim: stopped before anything arrived\n", stderr);
            return 1;
        }
        return reporter_.AllOk() ? 0 : 1;
    }

    void Accept()
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        connection_.Reset(fd);
        peer_ = Describe(reinterpret_cast<sockaddr*>(&peer), length);
        // The byte count, the stall and the pace start afresh, so the planned misbehaviour applies
        // to each connection separately.
        received_ = 0;
        stalled_ = false;
        pace_ = ReadPace(options_.rate);
        std::fprintf(stderr, "quav-printer-sim: connection from %s\n", peer_.c_str());
        std::fflush(stderr);
        // A limit of 0 has to act before any data arrives, so the check is made here as well as
        // after each read.
        Misbehave();
    }

    // How much may be read before the next planned misbehaviour.
    std::size_t Allowed(std::size_t buffer) const
    {
        // The nearer limit wins and reading stops exactly on it: with a reset after 100 and 60
        // bytes received, at most 40 more are read. The inner min keeps the unsigned subtraction
        // from wrapping.
        std::uint64_t allowed = buffer;
        for (const auto& limit : {options_.stallAfter, options_.resetAfter})
            if (limit)
                allowed = std::min<std::uint64_t>(allowed, *limit - std::min(*limit, received_));
        return static_cast<std::size_t>(allowed);
    }

    void Read()
    {
        if (stalled_) {
            // Only a hang-up or an error wakes a stalled connection.
            EndConnection("gone while the printer was not reading");
            return;
        }
        std::uint8_t buffer[1 << 16];
        const std::size_t allowed = pace_.Allowed(Allowed(sizeof buffer), ReadPace::Clock::now());
        if (allowed == 0)
            return;  // a read of nothing would look like the sender's end
        // MSG_DONTWAIT because the accepted socket itself is blocking: a wake-up with nothing to
        // read must return to the loop, where stop signals are seen.
        const ssize_t n = ::recv(connection_.get(), buffer, allowed, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            EndConnection(std::strerror(errno));
            return;
        }
        // The sender closed its side in the normal way, so the message gives no reason.
        if (n == 0) {
            EndConnection("");
            return;
        }
        pace_.Took(static_cast<std::size_t>(n));
        received_ += static_cast<std::uint64_t>(n);
        total_ += static_cast<std::uint64_t>(n);
        // Written before parsing and whether or not the item limit is reached, so the file also
        // holds the bytes the parser no longer gets.
        if (record_) {
            std::fwrite(buffer, 1, static_cast<std::size_t>(n), record_);
            std::fflush(record_);
        }
        // Once the items are counted the rest is read and dropped, so the
        // sender is not reset for data we never took.
        if (!reporter_.Done())
            parser_.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
        // Comes after Feed(), so items completed by these last bytes are reported before a reset
        // cuts off the rest.
        Misbehave();
    }

    // The planned misbehaviour, once its byte count is reached (at once for 0).
    void Misbehave()
    {
        // Reset is tested first and so wins when both limits are equal.
        if (options_.resetAfter && received_ >= *options_.resetAfter) {
            // Lingering for zero seconds makes the close send a reset instead of an orderly end.
            // It must be set before EndConnection(), which does the closing.
            const linger abort{1, 0};
            ::setsockopt(connection_.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            Tell("reset the connection after " + std::to_string(received_) + " bytes");
            EndConnection("reset by the printer");
        } else if (options_.stallAfter && received_ >= *options_.stallAfter && !stalled_) {
            stalled_ = true;
            Tell("stopped reading after " + std::to_string(received_) + " bytes");
        }
    }

    // A connection is one whole stream: what is still open in it is reported
    // as cut off.
    void EndConnection(const std::string& why)
    {
        // Reported before the close, which is what the sender waits for.
        if (!reporter_.Done())
            parser_.Finish();
        connection_.Reset();
        Tell("connection from " + peer_ + " ended after " + std::to_string(received_) + " bytes" +
             (why.empty() ? "" : " (" + why + ")"));
    }

    void Tell(const std::string& text)
    {
        std::fprintf(stderr, "quav-printer-sim: %s\n", text.c_str());
        std::fflush(stderr);
    }

    // Held by reference, so the caller's options must outlive the printer.
    const ListenOptions& options_;
    ItemReporter& reporter_;
    StreamParser parser_;
    Fd signals_;
    Fd listener_;
    Fd connection_;
    std::string peer_;
    ReadPace pace_;
    std::uint64_t received_ = 0;
    std::uint64_t total_ = 0;  // over every connection
    // Set by Misbehave() and cleared by the next Accept(); while it is set, the connection is
    // polled for nothing but hang-ups and errors.
    bool stalled_ = false;
    std::FILE* record_ = nullptr;
};

}  // namespace

// Returns the exit code: 0 when all items were well-formed, 1 as Verdict() decides, 2 when setup
// or waiting fails.
int RunTcpPrinter(const ListenOptions& options, ItemReporter& reporter)
{
    TcpPrinter printer(options, reporter);
    return printer.Run();
}

}  // namespace quav::sim
