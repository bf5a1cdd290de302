#include "controller/core/runlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/uniquefd.h"

namespace quorix::controller {
namespace {

std::string describe(ERunInProgress::Resource resource, const std::string& path) {
    if (resource == ERunInProgress::Resource::dataDir)
        return "Another Quorix run is using the data directory " + path + "; its exchange files would be overwritten";
    return "Another Quorix run is using the control record " + path + "; its settings would be overwritten";
}

// The descriptor of the locked file; throws when it is locked elsewhere.
platform::UniqueFd lockExclusively(const std::string& lockFile, ERunInProgress::Resource resource,
                                   const std::string& shown) {
    platform::UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) throw std::system_error(errno, std::generic_category(), "Cannot open " + lockFile);
    int rc;
    do {
        rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return fd;
    if (errno == EWOULDBLOCK) throw ERunInProgress(resource, shown);
    throw std::system_error(errno, std::generic_category(), "Cannot lock " + lockFile);
}

}  // namespace

ERunInProgress::ERunInProgress(Resource resource, const std::string& path)
    : std::runtime_error(describe(resource, path)), resource_(resource) {}

RunLock::RunLock(const std::string& dataDir, const std::string& controlMapPath) {
    std::string dir = dataDir;
    if (dir.empty() || dir.back() != '/') dir += '/';
    dataDirFd_ = lockExclusively(dir + "Quorix.lock", ERunInProgress::Resource::dataDir, dataDir);
    // The map file itself carries the shared locks of its openers.
    controlFd_ = lockExclusively(controlMapPath + ".lock", ERunInProgress::Resource::controlRecord, controlMapPath);
}

}  // namespace quorix::controller
