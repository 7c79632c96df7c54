/*
 * Pumps a file or standard input through a StreamParser in chunks of up to 1 MiB, and the parser's
 * sink passes each finished item to the reporter. Reading stops at the end, on an error or once
 * the reporter is done. The exit code then comes from the read error first, an empty stream next,
 * and the reporter's verdict last.
 */
#include "stream_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "stream_parser.h"
#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav::sim {

namespace {

int CannotRead(const std::string& name, int error)
{
    std::cerr << "quav-printer-sim: cannot read " << name << ": " << std::strerror(error) << '\n';
    return 2;
}

}  // namespace

int RunStreamFile(const std::string& path, ItemReporter& reporter)
{
    const bool useStdin = path.empty() || path == "-";
    const std::string name = useStdin ? std::string("standard input") : "'" + path + "'";
    std::FILE* in = useStdin ? stdin : OpenFile(PathFromUtf8(path), "rb");
    if (in == nullptr)
        return CannotRead(name, errno);

    StreamParser parser([&reporter](const Item& item) { reporter.Report(item); });
    std::vector<std::uint8_t> buffer(1 << 20);
    int readError = 0;
    std::uint64_t total = 0;
    while (!reporter.Done()) {
        // Cleared so an older failure's code is not blamed on this read; EIO serves when fread
        // sets none.
        errno = 0;
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        total += n;
        if (n > 0)
            parser.Feed(std::span<const std::uint8_t>(buffer.data(), n));
        if (n < buffer.size()) {
            if (std::ferror(in))
                readError = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (!useStdin)
        std::fclose(in);
    if (readError != 0)
        return CannotRead(name, readError);
    // Every action sends something: an empty stream is one cut before its start.
    if (total == 0) {
        std::cerr << "quav-printer-sim: " << name << " is empty: nothing arrived\n";
        return 1;
    }
    // Finish may emit a cut-off item, which a reporter that is already done must not get.
    if (!reporter.Done())
        parser.Finish();
    return reporter.AllOk() ? 0 : 1;
}

}  // namespace quav::sim
