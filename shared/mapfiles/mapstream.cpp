#include "shared/mapfiles/mapstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/filemapping.h"
#include "platform/messagesink.h"
#include "platform/namedmutex.h"
#include "platform/uniquefd.h"

namespace quorix::shared {
namespace {

constexpr std::uint32_t kAllocationGranularity = 65536;
const char* const kResizeCaption = "Warning: attempt to resize open memory map";

// The map's name is the file-name part of its path.
std::string mapNameOf(const std::string& fileName) {
    if (fileName.empty()) return "Map";
    const auto cut = fileName.find_last_of("\\:/");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

int openFlags(TFileOptions options, bool sizeGiven) {
    if (sizeGiven) return O_CREAT;
    switch (options) {
    case TFileOptions::foCreateNew: return O_CREAT | O_EXCL;
    case TFileOptions::foCreateAlways: return O_CREAT | O_TRUNC;
    case TFileOptions::foOpenAlways: return O_CREAT;
    case TFileOptions::foTruncateExisting: return O_TRUNC;
    case TFileOptions::foOpenExisting: return 0;
    }
    return 0;
}

}  // namespace

TMapStream::TMapStream(const std::string& FileName) {
    SetFileName(FileName);
    fMapName = mapNameOf(FileName);
    fMutexName = fMapName + "Mtx";
}

TMapStream::~TMapStream() { CloseMap(); }

void TMapStream::SetActive(bool Value) {
    if (Value == fActive) return;
    if (Value) {
        OpenMap(0);
        fActive = true;
    } else {
        CloseMap();
        fActive = false;
    }
}

void TMapStream::SetFileName(const std::string& Value) {
    if (fActive) throw EMemoryMappedFile("Cannot change filename while map is active");
    fFileName = Value;
}

void TMapStream::SetMapName(const std::string& Value) {
    if (fActive) throw EMemoryMappedFile("Cannot change filename while map is active");
    fMapName = Value;
}

void TMapStream::SetPosition(std::uint32_t Value) {
    if (Value > fSize) throw EMMEndOfFile("Cannot read beyond end of file");
    fPosition = Value;
}

void TMapStream::OpenMap(std::uint32_t size) {
    auto mapping = std::make_unique<platform::FileMapping>(fMapName);
    fWasAlreadyOpen = mapping->openElsewhere();

    if (!fFileName.empty()) {
        const int mode = (fReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | openFlags(fFileOptions, size != 0);
        const platform::UniqueFd fd(::open(fFileName.c_str(), mode, 0644));
        if (!fd) throw EMemoryMappedFile("Could not open file " + fFileName);
        struct stat st {};
        ::fstat(fd.get(), &st);
        const auto fileSize = static_cast<std::uint64_t>(st.st_size);
        if (size != 0 && fWasAlreadyOpen) {
            if (fResizeOpenWarning) {
                platform::messageBox("Memory map " + fMapName + " is open in another process - cannot resize",
                                     kResizeCaption, platform::MB_OK | platform::MB_ICONWARNING);
            }
            fSize = 0;
        } else if (size != 0) {
            if (size < fileSize && ::ftruncate(fd.get(), size) != 0)
                throw std::system_error(errno, std::generic_category(), "Cannot resize " + fFileName);
            fSize = size;
        } else if (fileSize > 0) {
            fSize = fileSize > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(fileSize);
        } else {
            fSize = GetDefaultSize();
        }
    } else if (!fWasAlreadyOpen) {
        fSize = size != 0 ? size : kAllocationGranularity;
    }

    if (!fWasAlreadyOpen) {
        try {
            mapping->create(fFileName, fSize, fReadOnly);
        } catch (const std::system_error&) {
            fSize = 0;
            throw EMemoryMappedFile("Couldn't create map");
        }
    } else {
        try {
            mapping->openExisting(fReadOnly);
        } catch (const std::system_error&) {
            CloseMap();
            throw EMemoryMappedFile("Could not create map view");
        }
    }
    if (!fReadOnly) EnsureMutex();

    // The view is the whole existing mapping; never claim more than it holds.
    if (fSize == 0 || fSize > mapping->size()) fSize = mapping->size();
    fMemory = mapping->data();
    fMapHandle = std::move(mapping);
}

void TMapStream::CloseMap() {
    if (!fReadOnly) Flush();
    fMapHandle.reset();
    LeaveMutex();
    fMutexHandle.reset();
    fMemory = nullptr;
    fPosition = 0;
    fSize = 0;
}

void TMapStream::EnsureMutex() {
    if (!fMutexHandle) fMutexHandle = std::make_unique<platform::NamedMutex>(fMutexName);
}

bool TMapStream::EnterMutex() {
    if (fInMutex || !fMutexHandle) return fMutexHandle != nullptr;
    fInMutex = fMutexHandle->lock();
    return fInMutex;
}

void TMapStream::LeaveMutex() {
    if (fInMutex && fMutexHandle) {
        fMutexHandle->unlock();
        fInMutex = false;
    }
}

bool TMapStream::Flush() {
    if (!fActive || !fMapHandle) return false;
    EnterMutex();
    const bool ok = fMapHandle->flush();
    LeaveMutex();
    return ok;
}

std::int32_t TMapStream::Read(void* Buffer, std::int32_t Count) {
    if (Count <= 0) return 0;
    if (fSize - fPosition < static_cast<std::uint32_t>(Count)) throw EMMEndOfFile("Cannot read beyond end of file");
    std::memcpy(Buffer, fMemory + fPosition, static_cast<std::size_t>(Count));
    fPosition += static_cast<std::uint32_t>(Count);
    return Count;
}

std::int32_t TMapStream::Write(const void* Buffer, std::int32_t Count) {
    if (fReadOnly) throw EMemoryMappedFile("The memory map " + fMapName + " is readonly");
    if (Count < 0) return 0;
    const std::int64_t end = static_cast<std::int64_t>(fPosition) + Count;
    if (end <= 0) return 0;
    if (end > fSize) throw EMMEndOfFile("Cannot read beyond end of file");
    const bool held = fInMutex;
    EnterMutex();
    std::memcpy(fMemory + fPosition, Buffer, static_cast<std::size_t>(Count));
    if (!held) LeaveMutex();
    fPosition += static_cast<std::uint32_t>(Count);
    return Count;
}

std::int64_t TMapStream::Seek(std::int64_t Offset, int Origin) {
    auto setTo = [this](std::int64_t at) {
        if (at < 0 || at > fSize) throw EMMEndOfFile("Cannot read beyond end of file");
        SetPosition(static_cast<std::uint32_t>(at));
    };
    switch (Origin) {
    case soFromBeginning: setTo(Offset); break;
    case soFromCurrent: setTo(static_cast<std::int64_t>(fPosition) + Offset); break;
    case soFromEnd: setTo(static_cast<std::int64_t>(fSize) + Offset); break;
    default: break;
    }
    return fPosition;
}

void TMapStream::SetSize(std::uint32_t Value) {
    if (fReadOnly) {
        // A read-only view cannot grow; never let the size pass its end.
        fSize = fMapHandle && Value > fMapHandle->size() ? fMapHandle->size() : Value;
        if (fPosition > fSize) fPosition = fSize;
        return;
    }
    if (!fActive) throw EMemoryMappedFile("Can't change size while map is not active");
    if (Value == fSize) return;
    if (fFileName.empty() && fResizeOpenWarning) {
        const int answer = platform::messageBox("You may lose any information in the existing map. Proceed?",
                                                kResizeCaption, platform::MB_YESNO | platform::MB_ICONWARNING);
        if (answer != platform::IDYES) return;
    }
    const std::uint32_t position = fPosition;
    CloseMap();
    try {
        OpenMap(Value);
    } catch (...) {
        fActive = false;
        throw;
    }
    SetPosition(position > fSize ? fSize : position);
}

TRecordMap::TRecordMap(const std::string& FileName) : TMapStream(FileName) {
    fFileType = TFileType::ftRandomAccess;
}

void TRecordMap::AppendRec(const void* rec) {
    SetSize(Size() + fRecordSize);
    Last();
    WriteBuffer(rec, fRecordSize);
}

}  // namespace quorix::shared
