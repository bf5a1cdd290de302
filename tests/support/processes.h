#pragma once
// The machine's processes as /proc lists them, for tests that look for the
// hosts a program started.
#include <sys/types.h>

#include <string>
#include <vector>

namespace quorix::testing {

struct ProcessInfo {
    pid_t pid = -1;
    char state = '?';  // R, S, Z, …
    pid_t parent = -1;
};

// Every process whose command name (as /proc/PID/stat gives it) is `name`.
std::vector<ProcessInfo> processesNamed(const std::string& name);

}  // namespace quorix::testing
