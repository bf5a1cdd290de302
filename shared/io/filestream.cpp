#include "shared/io/filestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorix::shared {

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(count, 1 << 30));
        const std::int32_t n = Read(p, chunk);
        if (n <= 0) throw EReadError("Stream read error");
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(count, 1 << 30));
        const std::int32_t n = Write(p, chunk);
        if (n <= 0) throw EWriteError("Stream write error");
        p += n;
        count -= n;
    }
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : fileName_(fileName) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    }
    fd_.reset(::open(fileName.c_str(), flags, 0644));
    if (!fd_) {
        const char* what = mode == fmCreate ? "Cannot create file" : "Cannot open file";
        throw EFileStreamError(std::string(what) + " \"" + fileName + "\". " + std::strerror(errno));
    }
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError("Cannot read file \"" + fileName_ + "\". " + std::strerror(errno));
        return static_cast<std::int32_t>(n);
    }
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    for (;;) {
        ssize_t n = ::write(fd_.get(), buffer, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
        return static_cast<std::int32_t>(n);
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, int origin) {
    const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_.get(), static_cast<off_t>(offset), whence);
    if (at < 0) throw EStreamError("Cannot seek in file \"" + fileName_ + "\". " + std::strerror(errno));
    return at;
}

std::int64_t TFileStream::GetSize() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw EStreamError("Cannot read the size of \"" + fileName_ + "\"");
    return st.st_size;
}

std::int64_t TFileStream::Remaining() { return GetSize() - Position(); }

}  // namespace quorix::shared
