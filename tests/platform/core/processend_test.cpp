// The end that leaves the last references to a child: the descriptors outlive the process
// that let them go, and no longer than it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/processend.h"

namespace {

TEST(ProcessEndTest, TheDescriptorsOutliveTheProcessAndNoLonger) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AfxLeaveDescriptorsToChild();
        // This process lets go of the write end; the child started above still holds it, so
        // the read end sees no end of the data yet.
        ::close(pipeFds[1]);
        pollfd readEnd{pipeFds[0], POLLIN, 0};
        const bool held = ::poll(&readEnd, 1, 0) == 0;  // neither data nor the hang-up
        ::_exit(held ? 0 : 1);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write end was closed with the process";
    // Once the process has ended, so does the child, and with it the last write end.
    char c;
    EXPECT_EQ(::read(pipeFds[0], &c, 1), 0);
    ::close(pipeFds[0]);
}

}  // namespace
