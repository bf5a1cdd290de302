#include "sheethost/automation/filewatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quorix::sheethost::automation {

FileWatch::FileWatch(const std::string& file) {
    const std::filesystem::path path = std::filesystem::absolute(file);
    name_ = path.filename().string();
    fd_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) {
        problem_ = std::string("cannot watch files: ") + std::strerror(errno);
        return;
    }
    const std::string folder = path.parent_path().string();
    if (inotify_add_watch(fd_.get(), folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        problem_ = "cannot watch " + folder + ": " + std::strerror(errno);
        fd_.reset();
    }
}

bool FileWatch::takeChange() {
    if (!fd_) return false;
    bool changed = false;
    alignas(inotify_event) char buf[8192];
    for (;;) {
        const ssize_t got = read(fd_.get(), buf, sizeof buf);
        if (got <= 0) break;  // EAGAIN: nothing more
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len > 0 && name_ == e->name) changed = true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return changed;
}

}  // namespace quorix::sheethost::automation
