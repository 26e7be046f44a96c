#pragma once

// The end of a process that has nothing left to do but exit, without waiting for the kernel.
//
// Closing an inotify instance that still has (or has just had) watches waits for the kernel's
// mark reaper, which is shared by every process and waits for a read-side grace period: a few
// milliseconds on an idle machine, seconds under load. An exiting process closes its files,
// and unmaps its memory, before its parent may learn of the end, so those waits would be the
// user's. A child started here shares the memory, holds a copy of every descriptor and ends
// the moment this process has ended (it waits on a process descriptor of it), so the last
// close and the unmapping are the child's. Where the kernel has no process descriptors the
// child ends at once and nothing changes.
//
// Call it only right before _exit, with output flushed.
void AfxLeaveDescriptorsToChild();
