#include "platform/filemapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "platform/namedmutex.h"
#include "platform/paths.h"

namespace quorix::platform {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int flockRetry(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

UniqueFd openLockFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) fail("cannot open " + path);
    return fd;
}

// The registry file names the backing of the mapping: "F<path>" or "S<shm name>".
std::string readAll(int fd) {
    std::string out;
    char buf[512];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        at += n;
        if (out.size() > 65536) break;
    }
    return out;
}

void writeAll(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) fail("cannot write mapping registry");
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write mapping registry");
        done += static_cast<size_t>(n);
    }
}

}  // namespace

UniqueFd FileMapping::lockGuard() const {
    const std::string& path = guardPath_;
    for (;;) {
        UniqueFd fd = openLockFile(path);
        if (flockRetry(fd.get(), LOCK_EX) != 0) fail("cannot lock mapping " + name_);
        // The last holder of the mapping may have removed this file while we
        // waited for it: then another one stands under the name.
        struct stat held {}, named {};
        if (::fstat(fd.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
    }
}

FileMapping::FileMapping(std::string_view name) : name_(name) {
    const std::string dir = runtimeDir();
    guardPath_ = dir + "/" + runtimeFileName("mapguard-", name_);
    registryPath_ = dir + "/" + runtimeFileName("map-", name_);
    guardFd_ = lockGuard();
    registryFd_.reset(::open(registryPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!registryFd_) fail("cannot open mapping registry " + name_);
    // Under the guard nobody is half-way through opening; an exclusive lock
    // that fails means another holder of the mapping exists.
    if (flockRetry(registryFd_.get(), LOCK_EX | LOCK_NB) == 0) {
        openElsewhere_ = false;
    } else if (errno == EWOULDBLOCK) {
        openElsewhere_ = true;
        flockRetry(registryFd_.get(), LOCK_SH);
    } else {
        fail("cannot lock mapping registry " + name_);
    }
}

FileMapping::~FileMapping() {
    if (data_) ::munmap(data_, size_ ? size_ : 1);
    if (!registryFd_) return;
    // Under the guard nobody is half-way through opening, so an exclusive
    // lock on the registry means nobody else holds the mapping: the last
    // holder removes its shared memory and its files, as the system forgets
    // a mapping nobody has open.
    if (!guardFd_) {
        try {
            guardFd_ = lockGuard();
        } catch (const std::system_error&) {
            // Without the guard the files stay: the next opener reuses them.
        }
    }
    if (guardFd_ && flockRetry(registryFd_.get(), LOCK_EX | LOCK_NB) == 0) {
        if (shm_) ::shm_unlink(shmName_.c_str());
        ::unlink(registryPath_.c_str());
        ::unlink(guardPath_.c_str());
    }
    // The registry closes before the guard: its lock is gone by the time
    // the next opener gets the guard.
    registryFd_.reset();
}

void FileMapping::mapFd(int fd, std::uint32_t size, bool readOnly) {
    const int prot = readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* p = ::mmap(nullptr, size ? size : 1, prot, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) fail("cannot map " + name_);
    data_ = static_cast<std::uint8_t*>(p);
    size_ = size;
}

void FileMapping::create(const std::string& backingPath, std::uint32_t size, bool readOnly) {
    UniqueFd fd;
    if (backingPath.empty()) {
        shm_ = true;
        std::string prefix = "/quorix-";
        prefix += std::to_string(getuid());
        prefix += '-';
        shmName_ = runtimeFileName(prefix, name_);
        if (shmName_.size() > 250) shmName_.resize(250);
        ::shm_unlink(shmName_.c_str());
        fd.reset(::shm_open(shmName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) fail("cannot create shared memory for " + name_);
        writeAll(registryFd_.get(), std::string(1, 'S').append(shmName_));
    } else {
        fd.reset(::open(backingPath.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
        if (!fd) fail("cannot open " + backingPath);
        writeAll(registryFd_.get(), std::string(1, 'F').append(backingPath));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 ||
        (static_cast<std::uint64_t>(st.st_size) < size && ::ftruncate(fd.get(), size) != 0))
        fail("cannot size mapping " + name_);
    mapFd(fd.get(), size, readOnly);
    flockRetry(registryFd_.get(), LOCK_SH);
    guardFd_.reset();
}

void FileMapping::openExisting(bool readOnly) {
    const std::string backing = readAll(registryFd_.get());
    if (backing.size() < 2) {
        errno = ENOENT;
        fail("mapping " + name_ + " has no backing");
    }
    const std::string target = backing.substr(1);
    UniqueFd fd(backing[0] == 'S' ? ::shm_open(target.c_str(), readOnly ? O_RDONLY : O_RDWR, 0)
                                  : ::open(target.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (!fd) fail("cannot open the backing of mapping " + name_);
    shm_ = backing[0] == 'S';
    shmName_ = shm_ ? target : std::string();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size > std::numeric_limits<std::uint32_t>::max()) {
        errno = EFBIG;
        fail("cannot size mapping " + name_);
    }
    mapFd(fd.get(), static_cast<std::uint32_t>(st.st_size), readOnly);
    guardFd_.reset();
}

bool FileMapping::flush() {
    if (!data_ || shm_) return data_ != nullptr;
    return ::msync(data_, size_ ? size_ : 1, MS_SYNC) == 0;
}

}  // namespace quorix::platform
