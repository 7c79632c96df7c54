// The job file parser on any text: text it cannot use is refused with a
// JobFileError naming the file; nothing else may escape or crash.
#include <cstdint>
#include <string_view>

#include "job/job_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        quav::job::ParseJobFile(std::string_view(reinterpret_cast<const char*>(data), size), "job.toml");
    } catch (const quav::job::JobFileError&) {
    }
    return 0;
}
