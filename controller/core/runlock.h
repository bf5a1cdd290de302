#pragma once
// One run at a time per data directory and per control record: two runs
// sharing either would overwrite each other's settings or results.
#include <stdexcept>
#include <string>

#include "platform/uniquefd.h"

namespace quorix::controller {

class ERunInProgress : public std::runtime_error {
public:
    enum class Resource { dataDir, controlRecord };
    ERunInProgress(Resource resource, const std::string& path);
    Resource resource() const { return resource_; }

private:
    Resource resource_;
};

// Exclusive locks on "Quorix.lock" in the data directory and on a lock file
// beside the control map, held for as long as the object lives. They are
// released when the process ends, however it ends, and are not inherited by
// programs the process starts.
class RunLock {
public:
    // Throws ERunInProgress when another process holds either lock, and
    // std::system_error when a lock file cannot be opened.
    RunLock(const std::string& dataDir, const std::string& controlMapPath);
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    platform::UniqueFd dataDirFd_;
    platform::UniqueFd controlFd_;
};

}  // namespace quorix::controller
