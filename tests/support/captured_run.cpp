#include "tests/support/captured_run.h"

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace quorix::testing {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace quorix::testing
