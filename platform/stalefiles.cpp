#include "platform/stalefiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/unixsocket.h"

namespace quorix::platform {

namespace {

constexpr const char* kClaimFile = "/.claim";
constexpr time_t kYoungSeconds = 10;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool young(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;  // gone or unreadable: nothing to do
    return std::time(nullptr) - st.st_mtime < kYoungSeconds;
}

// An exclusive lock, tried once; held while the descriptor is (empty when
// not taken).
UniqueFd tryLock(const std::string& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
    return fd;
}

bool sweepRunFolder(const std::string& path) {
    const std::string claim = path + kClaimFile;
    if (young(claim)) return false;  // no claim yet: a run being set up, or one of an older version
    const UniqueFd lock = tryLock(claim, O_RDONLY);
    if (!lock) return false;  // its run is alive
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

bool sweepSocket(const std::string& dir, const std::string& name) {
    if (young(dir + "/" + name)) return false;
    if (sock::probeListener(sock::unixAddress(dir, name)) != ECONNREFUSED) return false;
    return ::unlink((dir + "/" + name).c_str()) == 0;
}

// A mapping's registry file "map-X" with its guard "mapguard-X": under the
// guard nobody is half-way through opening it, and a registry nobody holds
// a lock on belongs to no live process.
bool sweepMapping(const std::string& dir, const std::string& registryName) {
    const std::string registry = dir + "/" + registryName;
    const std::string guard = dir + "/mapguard-" + registryName.substr(4);
    if (young(registry)) return false;
    const UniqueFd guardLock = tryLock(guard, O_RDWR);
    if (!guardLock) return false;
    struct stat held {}, named {};
    if (::fstat(guardLock.get(), &held) != 0 || ::stat(guard.c_str(), &named) != 0 || held.st_ino != named.st_ino)
        return false;
    const UniqueFd registryLock = tryLock(registry, O_RDONLY);
    if (!registryLock) return false;
    char backing[512];
    const ssize_t n = ::pread(registryLock.get(), backing, sizeof backing - 1, 0);
    if (n > 1 && backing[0] == 'S') {
        backing[n] = '\0';
        ::shm_unlink(backing + 1);
    }
    ::unlink(registry.c_str());
    ::unlink(guard.c_str());
    return true;
}

}  // namespace

FolderClaim::FolderClaim(const std::string& folder)
    : path_(folder + kClaimFile), fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (!fd_ || ::flock(fd_.get(), LOCK_EX) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot claim " + folder);
}

void FolderClaim::keepFolder() { ::unlink(path_.c_str()); }

int sweepStaleRuntimeFiles() {
    std::string dir;
    try {
        dir = runtimeDir();
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    int removed = 0;
    for (const auto& name : names) {
        bool gone = false;
        if (startsWith(name, "run-")) gone = sweepRunFolder(dir + "/" + name);
        else if (startsWith(name, "host-") && endsWith(name, ".sock")) gone = sweepSocket(dir, name);
        else if (startsWith(name, "map-")) gone = sweepMapping(dir, name);
        removed += gone ? 1 : 0;
    }
    return removed;
}

}  // namespace quorix::platform
