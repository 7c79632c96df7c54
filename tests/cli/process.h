/*
 * Runs a child program to its end and hands back its exit code and output. The standard streams go
 * through temporary files, so a child that writes a lot cannot block on a full pipe while the
 * parent sits in waitpid. The files are read back only after the child has ended, then unlinked.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace quav::testing {

struct ProcessResult {
    // Stays -1 when the input could not be written or the spawn failed.
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with stdin from /dev/null (or `input`), stdout and stderr
// captured, and waits for it.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {})
{
    char outName[] = "/tmp/quav-test-out-XXXXXX";
    char errName[] = "/tmp/quav-test-err-XXXXXX";
    char inName[] = "/tmp/quav-test-in-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    const int inFd = mkstemp(inName);
    if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return {};
    // The child shares this descriptor's offset, which the write left at the end; without the
    // rewind it would read end of file at once.
    lseek(inFd, 0, SEEK_SET);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    ProcessResult result;
    // posix_spawn does not search PATH, so argv must hold at least a program path.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal reads as in a shell: signal 9 gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    close(inFd);
    result.out = ReadWhole(outName);
    result.err = ReadWhole(errName);
    unlink(outName);
    unlink(errName);
    unlink(inName);
    return result;
}

}  // namespace quav::testing
