#include "port/tcp_device.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quav {
namespace {

using Clock = std::chrono::steady_clock;
namespace sock = socket_api;

// How often a wait stops to ask whether to go on.
constexpr std::chrono::milliseconds kAskEvery{50};

std::chrono::milliseconds Until(Clock::time_point deadline, Clock::time_point now)
{
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
}

// A name look-up running on a thread of its own. The thread may outlive the
// wait (a name service that never answers cannot be interrupted); it then
// finishes on its own and drops the answer.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    sock::Resolution resolution;
};

}  // namespace

TcpDevice::TcpDevice(NetworkAddress address, NetworkTimeouts timeouts, Resolver resolver, TimeSource clock) :
    address_(std::move(address)),
    timeouts_(std::move(timeouts)),
    resolver_(std::move(resolver)),
    clock_(std::move(clock))
{
    if (!resolver_)
        resolver_ = sock::Resolve;
    if (!clock_)
        clock_ = [] { return Clock::now(); };
}

TcpDevice::~TcpDevice()
{
    Close();
}

bool TcpDevice::Fail(NetworkError error, const sock::Error& cause, std::chrono::milliseconds timeout)
{
    error_ = error;
    systemText_ = sock::ErrorText(cause);
    detail_ = NetworkErrorText(address_, error, systemText_, timeout);
    return false;
}

bool TcpDevice::FailSocket(const sock::Error& cause)
{
    switch (cause.kind) {
    case sock::ErrorKind::Reset:
        // The reset may overtake acknowledgements still on their way: what
        // the system holds no longer tells what the printer read.
        reset_ = true;
        return Fail(NetworkError::Reset, cause);
    case sock::ErrorKind::Closed:
        return Fail(NetworkError::ClosedEarly, cause);
    case sock::ErrorKind::TimedOut:
        // The system gave up sending again to a printer that never answered.
        return Fail(NetworkError::StoppedAnswering, cause);
    default:
        return Fail(NetworkError::Other, cause);
    }
}

std::optional<sock::Resolution> TcpDevice::Lookup()
{
    // An address written as numbers asks no name service: it cannot hang, and
    // a thread for it costs a fleet's start a turn through a busy run queue.
    if (NumericHostForm(address_.host))
        return resolver_(address_.host, address_.port);
    const Clock::time_point deadline = Clock::now() + timeouts_.connect;
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, resolver = resolver_, host = address_.host, port = address_.port] {
            sock::Resolution resolution = resolver(host, port);
            const std::lock_guard<std::mutex> lock(pending->mutex);
            pending->resolution = std::move(resolution);
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the look-up waits here instead.
        return resolver_(address_.host, address_.port);
    }

    std::unique_lock<std::mutex> lock(pending->mutex);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (pending->answered.wait_for(lock, std::min(Until(deadline, now), kAskEvery), [&] { return pending->done; }))
            return std::move(pending->resolution);
        if (Clock::now() >= deadline) {
            Fail(NetworkError::LookupTimedOut, {}, timeouts_.connect);
            return std::nullopt;
        }
        if (timeouts_.keepWaiting) {
            lock.unlock();
            const bool goOn = timeouts_.keepWaiting();
            lock.lock();
            if (!goOn) {
                Fail(NetworkError::Cancelled);
                return std::nullopt;
            }
        }
    }
}

bool TcpDevice::Connect(const sock::Resolution& resolution)
{
    // One deadline for every address the name has: the time-out is the
    // user's, however many addresses are tried.
    const Clock::time_point deadline = Clock::now() + timeouts_.connect;
    sock::Error error;
    for (const sock::Address& address : resolution.addresses) {
        sock::Error attempt;
        sock::Handle socket = sock::Open(address, attempt);
        if (socket != sock::kNoSocket) {
            attempt = sock::StartConnect(socket, address);
            while (attempt.kind == sock::ErrorKind::InProgress) {
                const Clock::time_point now = Clock::now();
                if (now >= deadline) {
                    attempt = {sock::ErrorKind::TimedOut, 0};
                    break;
                }
                sock::Error waitError;
                const sock::Ready ready = sock::Wait(socket, true, std::min(Until(deadline, now), kAskEvery), waitError);
                if (ready == sock::Ready::Yes)
                    attempt = sock::ConnectOutcome(socket);
                else if (ready == sock::Ready::Failed)
                    attempt = waitError;
                else if (timeouts_.keepWaiting && !timeouts_.keepWaiting())
                    attempt = {sock::ErrorKind::Cancelled, 0};
            }
            if (attempt.kind == sock::ErrorKind::None) {
                socket_ = socket;
                connectedTo_ = sock::NumericText(address);
                return true;
            }
            sock::Close(socket, false);
        }
        // A refusal says more than "no route" from another address family.
        if (error.kind != sock::ErrorKind::Refused || attempt.kind == sock::ErrorKind::TimedOut)
            error = attempt;
        if (attempt.kind == sock::ErrorKind::TimedOut || attempt.kind == sock::ErrorKind::Cancelled)
            break;
    }
    switch (error.kind) {
    case sock::ErrorKind::Cancelled:
        return Fail(NetworkError::Cancelled);
    case sock::ErrorKind::TimedOut:
        return Fail(NetworkError::ConnectTimedOut, error.code != 0 ? error : sock::Error{}, timeouts_.connect);
    case sock::ErrorKind::Refused:
        return Fail(NetworkError::Refused, error);
    case sock::ErrorKind::Unreachable:
        return Fail(NetworkError::Unreachable, error);
    default:
        return Fail(NetworkError::Other, error);
    }
}

bool TcpDevice::Open(const std::string&)
{
    Close();
    halfClosed_ = false;
    finished_ = false;
    reset_ = false;
    peerChecked_.reset();
    lastUnacknowledged_.reset();
    const std::optional<sock::Resolution> resolution = Lookup();
    if (!resolution)
        return false;
    if (resolution->addresses.empty()) {
        error_ = NetworkError::HostNotFound;
        systemText_ = resolution->error;
        detail_ = NetworkErrorText(address_, NetworkError::HostNotFound, systemText_);
        return false;
    }
    if (!Connect(*resolution))
        return false;
    error_.reset();
    systemText_.clear();
    detail_.clear();
    return true;
}

void TcpDevice::Close()
{
    if (socket_ == sock::kNoSocket)
        return;
    // A stream that did not end as agreed is reset: the printer must not
    // take a cut stream for a whole one, and nothing still queued goes out.
    sock::Close(socket_, !finished_);
    socket_ = sock::kNoSocket;
}

std::optional<std::uint64_t> TcpDevice::QueuedBytes() const
{
    if (socket_ == sock::kNoSocket || reset_)
        return std::nullopt;
    return sock::Unacknowledged(socket_);
}

bool TcpDevice::StoppedAnswering()
{
    if (socket_ == sock::kNoSocket || reset_ || sock::Answering(socket_) != sock::PeerAnswer::Silent)
        return false;
    Fail(NetworkError::StoppedAnswering);
    return true;
}

TcpDevice::Peer TcpDevice::CheckPeer()
{
    // Whatever the printer says is not for us; only its end of the stream is.
    std::uint8_t scrap[4096];
    for (int reads = 0; reads < 16; ++reads) {
        sock::Error error;
        const long long got = sock::Receive(socket_, scrap, sizeof scrap, error);
        if (got > 0)
            continue;
        if (got == 0)
            return Peer::Closed;
        if (error.kind == sock::ErrorKind::WouldBlock)
            return Peer::Open;
        FailSocket(error);
        return Peer::Failed;
    }
    return Peer::Open;
}

bool TcpDevice::PeerCheckDue()
{
    if (!peerChecked_)
        return true;
    if (--writesBeforeClock_ > 0)
        return false;
    writesBeforeClock_ = kWritesPerClockRead;
    return clock_() - *peerChecked_ >= kPeerCheckEvery;
}

bool TcpDevice::PeerStillTaking()
{
    peerChecked_ = clock_();
    writesBeforeClock_ = kWritesPerClockRead;
    switch (CheckPeer()) {
    case Peer::Open:
        return true;
    case Peer::Closed:
        Fail(NetworkError::ClosedEarly);
        return false;
    case Peer::Failed:
        break;
    }
    return false;
}

WriteOutcome TcpDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds wait)
{
    WriteOutcome outcome;
    if (socket_ == sock::kNoSocket) {
        Fail(NetworkError::Other);
        detail_ = address_.Text() + ": not connected";
        outcome.failed = true;
        return outcome;
    }
    if (count == 0)
        return outcome;
    // A printer that closed its side before ours will not take the rest.
    // Asking costs a call per write, so it is asked a few times a second;
    // the last bytes and the half-close ask again whatever the clock says.
    if (PeerCheckDue() && !PeerStillTaking()) {
        outcome.failed = true;
        return outcome;
    }
    // Written first: a wait is needed only once the system holds all it will.
    sock::Error error;
    long long sent = sock::Send(socket_, data, count, error);
    if (sent < 0 && error.kind == sock::ErrorKind::WouldBlock) {
        // A write that waits may take long: the next one reads the clock.
        writesBeforeClock_ = 1;
        if (sock::Wait(socket_, true, wait, error) == sock::Ready::No)
            return outcome;
        // Any error or hang-up is named by the send itself.
        error = {};
        sent = sock::Send(socket_, data, count, error);
    }
    if (sent >= 0) {
        outcome.accepted = static_cast<std::size_t>(sent);
        return outcome;
    }
    if (error.kind == sock::ErrorKind::WouldBlock)
        return outcome;
    FailSocket(error);
    outcome.failed = true;
    return outcome;
}

void TcpDevice::PushOut()
{
    if (socket_ != sock::kNoSocket)
        sock::PushOut(socket_);
}

bool TcpDevice::StillTaking()
{
    if (socket_ == sock::kNoSocket || halfClosed_)
        return true;
    return PeerStillTaking();
}

DrainResult TcpDevice::WaitWritten(std::chrono::milliseconds wait)
{
    if (finished_)
        return DrainResult::Done;
    if (socket_ == sock::kNoSocket) {
        Fail(NetworkError::Other);
        detail_ = address_.Text() + ": not connected";
        return DrainResult::Failed;
    }
    const Clock::time_point now = Clock::now();
    if (!halfClosed_) {
        if (!PeerStillTaking())
            return DrainResult::Failed;
        sock::Error error;
        if (!sock::ShutdownSending(socket_, error)) {
            FailSocket(error);
            return DrainResult::Failed;
        }
        halfClosed_ = true;
        lastProgress_ = now;
        lastUnacknowledged_ = sock::Unacknowledged(socket_);
    }

    // A printer still taking the last data is not stuck: the time-out counts
    // from the last byte it acknowledged.
    bool progressed = false;
    const std::optional<std::uint64_t> unacknowledged = sock::Unacknowledged(socket_);
    if (unacknowledged && lastUnacknowledged_ && *unacknowledged < *lastUnacknowledged_) {
        lastProgress_ = now;
        progressed = true;
    }
    lastUnacknowledged_ = unacknowledged;
    // Once the printer has acknowledged everything (or where the system
    // cannot tell), what is left is its reading of its own buffers: the close
    // time-out governs that wait, not the time-out for taking no data.
    const bool nothingWaiting = !unacknowledged || *unacknowledged == 0;
    const DrainResult notYet = progressed || nothingWaiting ? DrainResult::Progressing : DrainResult::Pending;
    const Clock::time_point deadline = lastProgress_ + timeouts_.close;
    if (now >= deadline) {
        if (!StoppedAnswering())
            Fail(NetworkError::NeverClosed, {}, timeouts_.close);
        return DrainResult::Failed;
    }

    sock::Error error;
    const sock::Ready ready = sock::Wait(socket_, false, std::min(Until(deadline, now), wait), error);
    if (ready == sock::Ready::No)
        return notYet;
    switch (CheckPeer()) {
    case Peer::Open:
        return notYet;
    case Peer::Failed:
        return DrainResult::Failed;
    case Peer::Closed:
        break;
    }
    // The printer's end of the stream comes after it has read ours; data it
    // never acknowledged did not reach it.
    if (const auto left = sock::Unacknowledged(socket_); left && *left > 0) {
        Fail(NetworkError::ClosedEarly);
        return DrainResult::Failed;
    }
    finished_ = true;
    return DrainResult::Done;
}

}  // namespace quav
