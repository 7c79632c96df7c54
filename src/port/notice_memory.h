#pragma once

#include <string>

namespace quav {

// Notices the user has been given in this run of the program, so that one
// about a port ("cannot report clear-to-send") is told once, not on every
// action that opens the port.
class NoticeMemory {
public:
    // True the first time `key` is seen in this process.
    static bool FirstTime(const std::string& key);
    // Forgets every notice; for tests that run several programs' worth in one process.
    static void Forget();
};

}  // namespace quav
