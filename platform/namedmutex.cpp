#include "platform/namedmutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/paths.h"
#include "platform/uniquefd.h"

namespace quorix::platform {

std::string runtimeFileName(std::string_view prefix, std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out(prefix);
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// One lock file per name and process: flock locks belong to the open file
// description, so objects of one process share it and count their holds here.
struct NamedMutex::Shared {
    UniqueFd fd;
    int users = 0;
    std::mutex inProcess;
    std::thread::id owner;
    int depth = 0;
};

namespace {

std::mutex registryLock;
std::map<std::string, std::unique_ptr<NamedMutex::Shared>>& registry() {
    static std::map<std::string, std::unique_ptr<NamedMutex::Shared>> r;
    return r;
}

}  // namespace

NamedMutex::NamedMutex(std::string_view name) : name_(name) {
    std::lock_guard guard(registryLock);
    auto& slot = registry()[name_];
    if (!slot) {
        const std::string path = runtimeDir() + "/" + runtimeFileName("mutex-", name_);
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            const int error = errno;
            registry().erase(name_);
            throw std::system_error(error, std::generic_category(), "cannot open mutex " + name_);
        }
        slot = std::make_unique<Shared>();
        slot->fd = std::move(fd);
    }
    ++slot->users;
    shared_ = slot.get();
}

NamedMutex::~NamedMutex() {
    std::lock_guard guard(registryLock);
    if (--shared_->users == 0) registry().erase(name_);
}

bool NamedMutex::lock() {
    const auto self = std::this_thread::get_id();
    if (shared_->depth > 0 && shared_->owner == self) {
        ++shared_->depth;
        return true;
    }
    shared_->inProcess.lock();
    int rc;
    do {
        rc = ::flock(shared_->fd.get(), LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        shared_->inProcess.unlock();
        return false;
    }
    shared_->owner = self;
    shared_->depth = 1;
    return true;
}

void NamedMutex::unlock() {
    if (shared_->depth == 0 || shared_->owner != std::this_thread::get_id()) return;
    if (--shared_->depth > 0) return;
    shared_->owner = {};
    ::flock(shared_->fd.get(), LOCK_UN);
    shared_->inProcess.unlock();
}

}  // namespace quorix::platform
