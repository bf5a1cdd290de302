#pragma once
// What the end-to-end tests read back from a program they ran.
#include <string>

namespace quorix::testing {

// The whole content of a file, empty when it cannot be read.
std::string slurp(const std::string& path);

// A finished program: its exit code (-1 when a signal ended it) and what it
// wrote to standard output and standard error.
struct Ran {
    int exitCode = -1;
    std::string out, err;
};

// `status` as std::system or waitpid gives it, as Ran's exit code.
int exitCodeOf(int status);

}  // namespace quorix::testing
