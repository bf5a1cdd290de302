#include "shared/memmap/controlmap.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "platform/paths.h"

namespace quorix::shared {

std::string controlMapName(const std::string& path) {
    const std::string normal = std::filesystem::absolute(path).lexically_normal().string();
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (const unsigned char c : normal) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string(kControlMapName) + "-" + hex;
}

TControlMap::TControlMap(const std::string& FileName) : TRecordMap(FileName) {
    SetMapName(controlMapName(FileName));
    fRecordSize = kControlRecSize;
    fHeaderSize = 0;
    SetResizeOpenWarning(false);
}

void TControlMap::ReadRec(TControlRec& Rec) {
    std::array<std::uint8_t, kControlRecUsed> bytes {};
    SetPosition(0);
    ReadBuffer(bytes.data(), bytes.size());
    Rec = decodeControlRec(bytes.data());
}

void TControlMap::WriteRec(const TControlRec& Rec) {
    std::array<std::uint8_t, kControlRecUsed> bytes {};
    encodeControlRec(Rec, bytes.data());
    SetPosition(0);
    const bool held = EnterMutex();
    try {
        WriteBuffer(bytes.data(), bytes.size());
    } catch (...) {
        if (held) LeaveMutex();
        throw;
    }
    LeaveMutex();
}

std::string controlMapPath() { return platform::documentsDir() + "/" + kControlMapName; }

}  // namespace quorix::shared
