/*
 * Turns each observer call into one line of text in a stdio file and keeps the reason of the first
 * failure only. Fail latches that state, which ok() and Finish report, so later calls may go on
 * writing without hiding the original cause. Once Finish has closed the file, further calls write
 * nothing.
 */
#include "port/trace_recorder.h"

#include <cerrno>
#include <cstring>

#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav {

TraceRecorder::TraceRecorder(const std::filesystem::path& path) : path_(path)
{
    file_ = CreateFileForWriting(path);  // line ends as written, on every system
    if (!file_) {
        const bool linkRefused = errno == EACCES && !MayFollowFinalLink(path);
        Fail();
        if (linkRefused)
            error_ += std::string(" (") + kSharedLinkRefused + ")";
    }
}

TraceRecorder::~TraceRecorder()
{
    Finish();
}

bool TraceRecorder::Finish()
{
    if (file_) {
        // Buffered lines may reach the disk only at this point, so a full disk can first show
        // here.
        if (std::fclose(file_) != 0 && !failed_)
            Fail();
        file_ = nullptr;
    }
    return !failed_;
}

void TraceRecorder::Fail()
{
    if (!failed_)
        error_ = Utf8Path(path_) + ": " + std::strerror(errno);
    failed_ = true;
}

void TraceRecorder::OnWrite(const unsigned char* data, std::size_t count)
{
    if (!file_)
        return;
    // The bytes 0x1B 0x40 become "write 2 1b40".
    static const char digits[] = "0123456789abcdef";
    std::string line = "write " + std::to_string(count) + ' ';
    line.reserve(line.size() + count * 2 + 1);
    for (std::size_t i = 0; i < count; ++i) {
        line += digits[data[i] >> 4];
        line += digits[data[i] & 0x0F];
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size())
        Fail();
}

void TraceRecorder::OnPause(int milliseconds)
{
    if (file_ && std::fprintf(file_, "pause %d\n", milliseconds) < 0)
        Fail();
}

}  // namespace quav
