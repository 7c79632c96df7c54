/*
 * Checks what a user without rights to a terminal node is told when opening it. The test hands a
 * pseudo-terminal to a group with mode 0660; a forked child then drops root, tries the open and
 * the probe, and sends both results to the parent through a pipe. Handing over the node and
 * dropping root both need root, so the test skips itself otherwise.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "port/linux/linux_device.h"
#include "port/port_probe.h"

namespace quav {
namespace {

// What a user outside the node's group is told. The node is a real terminal
// handed to a group; the open runs in a child that has given up root, so the
// system itself refuses it.
struct Refusal {
    std::string openDetail;
    PortState probe = PortState::Ok;
};

Refusal RefusalFor(const std::string& node)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The uid goes last: once it is no longer 0, the other two calls would be refused. Exit
        // here leaves the pipe empty, so the parent returns an empty detail and the comparison
        // fails.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        LinuxDevice device({});
        const bool opened = device.Open(node);
        const std::string text = (opened ? std::string("opened") : device.LastErrorDetail()) + '\n' +
                                 std::to_string(static_cast<int>(ProbeSystemPort(node).state));
        const ssize_t ignored = ::write(pipeFds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The read loop ends only when no write end is open any more, so the parent has closed its own
    // copy first.
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Refusal refusal;
    const auto newline = text.find('\n');
    refusal.openDetail = text.substr(0, newline);
    if (newline != std::string::npos)
        refusal.probe = static_cast<PortState>(std::stoi(text.substr(newline + 1)));
    return refusal;
}

TEST(DevicePermissions, RefusedOpenNamesTheGroupToJoin)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a terminal to a group and then give up root";
    for (const char* groupName : {"dialout", "lp"}) {
        const struct group* group = ::getgrnam(groupName);
        if (!group)
            GTEST_SKIP() << "no group " << groupName << " here";
        // Copied at once, because getgrnam returns storage that a later lookup may overwrite.
        const gid_t gid = group->gr_gid;

        int master = -1;
        int slave = -1;
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ASSERT_EQ(::chown(name, 0, gid), 0);
        ASSERT_EQ(::chmod(name, 0660), 0);

        const Refusal refusal = RefusalFor(name);
        EXPECT_EQ(refusal.openDetail,
                  std::string(name) + ": Permission denied; add your user to the " + groupName + " group");
        EXPECT_EQ(refusal.probe, PortState::PermissionDenied);
        ::close(slave);
        ::close(master);
    }
}

}  // namespace
}  // namespace quav
