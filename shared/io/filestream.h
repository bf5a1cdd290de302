#pragma once
#include <string>

#include "platform/uniquefd.h"
#include "shared/io/stream.h"

namespace quorix::shared {

// A stream over a file on disk.
class TFileStream : public TStream {
public:
    enum Mode { fmCreate, fmOpenRead, fmOpenReadWrite };

    // Creates (truncating) or opens the file; throws EFileStreamError with the
    // file's name and the system's reason.
    TFileStream(const std::string& fileName, Mode mode);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() override;

    const std::string& FileName() const { return fileName_; }
    // Bytes between the position and the end.
    std::int64_t Remaining();

private:
    std::string fileName_;
    platform::UniqueFd fd_;
};

}  // namespace quorix::shared
