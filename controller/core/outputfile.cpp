#include "controller/core/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/uniquefd.h"

namespace quorix::controller {

namespace {

[[noreturn]] void cannot(const std::string& what, const std::string& path, int err) {
    throw std::runtime_error("Cannot " + what + " \"" + path + "\": " + std::strerror(err));
}

bool (*waitCancelled)() = nullptr;

// Opening a FIFO for writing blocks, beyond the reach of signals, until a
// reader opens it: look without blocking instead, until one does.
void awaitReader(const std::string& path) {
    for (;;) {
        if (const platform::UniqueFd reader(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)); reader) return;
        if (errno != ENXIO && errno != EINTR) cannot("write", path, errno);
        if (waitCancelled != nullptr && waitCancelled())
            throw std::runtime_error("Cannot write \"" + path + "\": no program reads the FIFO, and the wait was cancelled");
        ::usleep(50'000);
    }
}

}  // namespace

void setOutputWaitCancel(bool (*cancelled)()) { waitCancelled = cancelled; }

OutputFile::OutputFile(const std::string& path, Overwrite overwrite)
    : path_(path), target_(path), overwrite_(overwrite) {
    struct stat link {};
    const bool exists = ::lstat(path.c_str(), &link) == 0;
    if (!exists && errno != ENOENT) cannot("write", path, errno);
    if (exists && overwrite == Overwrite::refuse) throw EFileExists(path);
    bool through = false, fifo = false;
    if (exists) {
        struct stat node {};
        if (::stat(path.c_str(), &node) != 0)
            throw std::runtime_error("Cannot write \"" + path + "\": it is a symbolic link to nothing (" +
                                     std::strerror(errno) + ")");
        if (S_ISDIR(node.st_mode)) throw std::runtime_error("Cannot write \"" + path + "\": it is a folder");
        through = !S_ISREG(node.st_mode);
        fifo = S_ISFIFO(node.st_mode);
        if (!through && S_ISLNK(link.st_mode)) {
            char real[PATH_MAX];
            if (!::realpath(path.c_str(), real)) cannot("resolve", path, errno);
            target_ = real;
        }
    }
    if (through) {
        if (fifo) awaitReader(path);
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (!out_) cannot("write", path, errno);
        return;
    }
    temp_ = target_ + ".part-" + std::to_string(::getpid());
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) cannot("write", temp_, errno);
}

OutputFile::~OutputFile() {
    if (committed_ || temp_.empty()) return;
    out_.close();
    std::remove(temp_.c_str());
}

void OutputFile::commit() {
    errno = 0;
    out_.flush();
    out_.close();
    if (!out_) cannot("write", path_, errno ? errno : EIO);
    if (temp_.empty()) {
        committed_ = true;
        return;
    }
    if (overwrite_ == Overwrite::refuse) {
        // link() fails when the name was taken meanwhile, rename() would not.
        if (::link(temp_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            if (err == EEXIST) throw EFileExists(path_);
            cannot("create", path_, err);
        }
        std::remove(temp_.c_str());
    } else if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        cannot("replace", path_, errno);
    }
    committed_ = true;
}

}  // namespace quorix::controller
