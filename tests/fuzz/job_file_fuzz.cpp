// The job file parser on any text: text it cannot use is refused with a
// JobFileError naming the file; nothing else may escape or crash. A printer
// list the text names reads as the text itself, so that the CSV reader gets
// the same bytes and no file of the machine is ever opened.
#include <cstdint>
#include <string>
#include <string_view>

#include "job/job_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        quav::job::ParseJobFile(text, "job.toml", [text](const std::filesystem::path&) { return std::string(text); });
    } catch (const quav::job::JobFileError&) {
    }
    return 0;
}
