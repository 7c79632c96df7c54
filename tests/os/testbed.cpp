#include "testbed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <termios.h>

namespace quav::ostest {

Testbed::Testbed() : bed_(umockdev_testbed_new()) {}

Testbed::~Testbed()
{
    g_object_unref(bed_);
}

void Testbed::AddFromString(const std::string& text)
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bed_, text.c_str(), &error)) {
        // The text is copied before g_clear_error frees the error that holds it.
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("fake device: " + message);
    }
}

void Testbed::AddFromFile(const std::string& path)
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_file(bed_, path.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error(path + ": " + message);
    }
}

int Testbed::FarEnd(const std::string& node)
{
    // The far end is made non-blocking, with its other flags kept, so that a read with nothing
    // waiting returns at once; FarEndReader relies on this to notice when it should stop.
    const int fd = umockdev_testbed_get_dev_fd(bed_, node.c_str());
    if (fd < 0)
        throw std::runtime_error(node + " has no far end");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

FakeLine::FakeLine(Testbed& bed, const std::string& node) : handler_(umockdev_ioctl_base_new())
{
    // The callbacks get this object's address, so it must stay in place until the destructor
    // disconnects them.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_, "handle-write", G_CALLBACK(OnWrite), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(bed.get(), node.c_str(), handler_, &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        // A constructor that throws gets no destructor call, so the handler is released here.
        g_object_unref(handler_);
        throw std::runtime_error(node + ": " + message);
    }
}

FakeLine::~FakeLine()
{
    // The handler can outlive this object if something else holds a reference, so the callbacks
    // are cut off before ours is dropped.
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
}

gboolean FakeLine::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto* line = static_cast<FakeLine*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (request == TIOCMGET) {
        ++line->modemReads;
        // The argument is an address in the calling program and has to be resolved before the
        // answer can be put there. If that fails, the caller gets EFAULT.
        GError* error = nullptr;
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(int), &error);
        if (!data) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        // Data-set-ready is on in every answer, so clear-to-send is the only line a test can hold
        // off.
        const int bits = TIOCM_DSR | (line->clearToSend ? TIOCM_CTS : 0);
        std::memcpy(data->data, &bits, sizeof bits);
        umockdev_ioctl_data_unref(data);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Accepted without effect: exclusive use and the output lines are not modelled here.
    if (request == TIOCEXCL || request == TIOCNXCL || request == TIOCMBIS || request == TIOCMBIC ||
        request == TIOCMSET) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    return FALSE;
}

gboolean FakeLine::OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto* line = static_cast<FakeLine*>(self);
    // Counted before the failure check, so a write that is then made to fail counts here too.
    if (!line->clearToSend)
        ++line->writesWhileClearToSendOff;
    // A negative number means no write is made to fail. With 2, two writes pass, and the third and
    // later ones fail with failureError; failed ones do not add to writes.
    const int before = line->writesBeforeFailure;
    if (before >= 0 && line->writes >= before) {
        umockdev_ioctl_client_complete(client, -1, line->failureError);
        return TRUE;
    }
    ++line->writes;
    return FALSE;  // the bytes go on to the far end
}

FarEndReader::FarEndReader(int farEnd) : fd_(farEnd)
{
    result_ = std::async(std::launch::async, [this] {
        std::vector<std::uint8_t> got;
        // The limit keeps lost bytes from hanging the test: after 30 seconds the reader returns
        // what it has, and the comparison fails.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::uint8_t buffer[4096];
        while (std::chrono::steady_clock::now() < limit) {
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 20);
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                // Reading goes on before the stop check, so surplus bytes already waiting are
                // collected as well and show up in the comparison.
                got.insert(got.end(), buffer, buffer + n);
                continue;
            }
            // Until the sender opens the node the far end reads as hung up;
            // once it is done, an empty read means everything has come.
            if (stop_ && got.size() >= expected_)
                break;
        }
        return got;
    });
}

FarEndReader::~FarEndReader()
{
    // After Finish the future is no longer valid and there is nothing to wait for. Otherwise an
    // expected count of 0 lets the thread end at its next empty read.
    if (result_.valid()) {
        expected_ = 0;
        stop_ = true;
        result_.wait();
    }
}

std::vector<std::uint8_t> FarEndReader::Finish(std::size_t expected)
{
    // The count is set before the stop flag; the other way round, the thread could see the stop
    // with the old count and end too early. Call this once, since get() uses up the result.
    expected_ = expected;
    stop_ = true;
    return result_.get();
}

std::size_t BytesWaiting(int farEnd)
{
    int waiting = 0;
    // Asks for the number of waiting bytes without taking them out.
    return ::ioctl(farEnd, FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

bool RecordingClient::AskRetryAfterTimeout()
{
    ++questions;
    // With no answer queued the reply is no. The answer is taken before the hook runs, so one that
    // the hook adds serves the next question.
    bool yes = false;
    if (!answers.empty()) {
        yes = answers.front();
        answers.pop_front();
    }
    if (onQuestion)
        onQuestion();
    return yes;
}

bool RecordingClient::KeepWaiting(WaitCause)
{
    // Counted before the hook runs, so a hook testing for 3 acts during the third wait. The client
    // never cancels a wait itself.
    ++waits;
    if (onWait)
        onWait();
    return true;
}

PortTiming SteppingClock::Timing()
{
    PortTiming timing;
    // Each reading returns the present value and then moves it on by step, so time passes only
    // when it is read. The function keeps a pointer to this clock, which must outlive the timing.
    timing.now = [this] {
        const auto reading = now;
        now += step;
        return reading;
    };
    timing.sleep = [](std::chrono::milliseconds) {};
    return timing;
}

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block by one: byte 0 is
    // 0, byte 256 is 1792 + 1, cut to 1. A lost or doubled block of 256 therefore shows.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

}  // namespace quav::ostest
