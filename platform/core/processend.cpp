#include "platform/core/processend.h"

#include <csignal>
#include <sched.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The child's own stack: it shares the parent's memory, which it never touches otherwise.
alignas(64) char g_childStack[64 * 1024];

int WaitForParentsEnd(void* arg) {
    // Raw system calls only: the child has no thread of its own in the C library's eyes.
    // A process descriptor turns readable once the parent's last thread has gone; the parent's
    // death signal would come when its first thread ends, while a later one may still hold
    // the last references.
    const long pidfd = ::syscall(SYS_pidfd_open, reinterpret_cast<long>(arg), 0);
    if (pidfd >= 0) {
        pollfd ended{static_cast<int>(pidfd), POLLIN, 0};
        while (::syscall(SYS_ppoll, &ended, 1, nullptr, nullptr, 0) < 0) {
        }
    }
    ::syscall(SYS_exit, 0);
    return 0;
}

}  // namespace

void AfxLeaveDescriptorsToChild() {
    const long parent = ::syscall(SYS_getpid);
    // CLONE_VM: nothing is copied but the descriptor table, and the memory is unmapped by the
    // child as well, later, rather than by this process on its way out.
    ::clone(WaitForParentsEnd, g_childStack + sizeof g_childStack, CLONE_VM | SIGCHLD,
            reinterpret_cast<void*>(parent));
}
