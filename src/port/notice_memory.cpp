/*
 * Keeps one process-wide set of the notices already told; both calls take the same mutex, and
 * inserting a key tells whether it was new.
 */
#include "port/notice_memory.h"

#include <mutex>
#include <set>

namespace quav {
namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}

std::set<std::string>& Told()
{
    static std::set<std::string> told;
    return told;
}

}  // namespace

bool NoticeMemory::FirstTime(const std::string& key)
{
    const std::lock_guard lock(Guard());
    return Told().insert(key).second;
}

void NoticeMemory::Forget()
{
    const std::lock_guard lock(Guard());
    Told().clear();
}

}  // namespace quav
