#pragma once
// Ctrl-C: the first SIGINT (or SIGTERM) only marks the run for cancelling,
// which the controller does at the add-in's next progress message; a second
// one ends quorix-run at once, after ending the host it started (SIGTERM,
// then SIGKILL when it has not ended within two seconds).
#include <sys/types.h>

#include <span>

namespace quorix::cli {

void installInterruptHandler();
bool interruptRequested();
// The host a second Ctrl-C ends with quorix-run; 0 for none.
void setHostToStop(pid_t pid);
// The hosts of a parallel run, ended the same way (at most 1024; empty for none).
void setHostsToStop(std::span<const pid_t> pids);
// For tests: forget an earlier interrupt and arm the handler again.
void resetInterrupt();

}  // namespace quorix::cli
