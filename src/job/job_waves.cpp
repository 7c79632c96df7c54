/*
 * Works on positions rather than copies of the names, so each wave keeps the order in which the
 * names came. Printers named by some wave are set aside first; waves by count or percentage then
 * draw on the others through one cursor that only moves forward, and what is left over forms a
 * closing wave.
 */
#include "job/job_waves.h"

#include <algorithm>
#include <set>

namespace quav::job {

std::vector<RunWave> SplitIntoWaves(const std::vector<JobWave>& waves, const std::vector<std::string>& names)
{
    std::vector<RunWave> result;
    if (waves.empty()) {
        RunWave all;
        for (std::size_t i = 0; i < names.size(); ++i)
            all.members.push_back(i);
        result.push_back(std::move(all));
        return result;
    }
    // Filled from all waves before the first is built, so a count in wave 1 cannot take a printer
    // that wave 2 names.
    std::set<std::string> listed;
    for (const JobWave& wave : waves)
        listed.insert(wave.names.begin(), wave.names.end());
    std::vector<std::size_t> pool;  // the printers no list names, in order
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!listed.count(names[i]))
            pool.push_back(i);
    std::size_t taken = 0;
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const JobWave& wave = waves[w];
        RunWave run{static_cast<int>(w + 1), {}, wave.pause, wave.ask};
        if (wave.size == JobWave::Size::Names) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (std::find(wave.names.begin(), wave.names.end(), names[i]) != wave.names.end())
                    run.members.push_back(i);
        } else {
            // The percentage rounds up in whole numbers: 25 percent of 10 printers is (250 + 99) /
            // 100 = 3. Listed printers count towards the 10 though the pool leaves them out.
            const std::size_t wanted =
                wave.size == JobWave::Size::Count
                    ? static_cast<std::size_t>(wave.count)
                    : (names.size() * static_cast<std::size_t>(wave.count) + 99) / 100;
            // The cap keeps the iterators inside the pool; once it is used up, a wave gets nobody.
            const std::size_t end = std::min(pool.size(), taken + wanted);
            run.members.assign(pool.begin() + static_cast<std::ptrdiff_t>(taken),
                               pool.begin() + static_cast<std::ptrdiff_t>(end));
            taken = end;
        }
        result.push_back(std::move(run));
    }
    if (taken < pool.size()) {
        RunWave rest{static_cast<int>(waves.size() + 1), {}, std::nullopt, false};
        rest.members.assign(pool.begin() + static_cast<std::ptrdiff_t>(taken), pool.end());
        result.push_back(std::move(rest));
    }
    return result;
}

}  // namespace quav::job
