#include "platform/uniquefd.h"

#include <unistd.h>

#include <cerrno>

namespace quorix::platform {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);  // a close interrupted by a signal still releases the descriptor on Linux
        errno = saved;
    }
    fd_ = fd;
}

}  // namespace quorix::platform
