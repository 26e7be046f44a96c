#pragma once

// A body run in a forked child, and the switch of that child to the unprivileged user nobody.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The exit code of a child that could not set itself up, so that its test is skipped.
inline constexpr int kChildSkip = 99;

// Runs body in a forked child and returns its exit code; the child never returns into gtest.
inline int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 98;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves every supplementary group, then becomes group and user 65534; true when it did.
inline bool DropToNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
           ::geteuid() == 65534;
}
