#include "tests/support/processes.h"

#include <dirent.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/captured_run.h"

namespace quorix::testing {

std::vector<ProcessInfo> processesNamed(const std::string& name) {
    std::vector<ProcessInfo> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    const std::string tag = "(" + name + ")";
    while (dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.find(tag) == std::string::npos) continue;
        ProcessInfo info;
        info.pid = pid;
        std::istringstream rest(stat.substr(close + 2));
        rest >> info.state >> info.parent;
        found.push_back(info);
    }
    closedir(proc);
    return found;
}

}  // namespace quorix::testing
