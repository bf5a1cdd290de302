#pragma once
#include <string>

#include "shared/mapfiles/mapstream.h"
#include "shared/memmap/controlrec.h"

namespace quorix::shared {

// The shared map that carries the control record.
class TControlMap : public TRecordMap {
public:
    // Record size 3432, no header, no resize warning. Its name is
    // controlMapName(FileName).
    explicit TControlMap(const std::string& FileName);

    // Reads the record at position 0 without the mutex.
    void ReadRec(TControlRec& Rec);
    // Writes the record at position 0 under the mutex.
    void WriteRec(const TControlRec& Rec);
};

// Name of the control map and of its backing file in the documents folder.
inline constexpr const char* kControlMapName = "Quorixcon";
// Maps are shared by name among the processes of a user, and the first to
// open a name chooses its backing file. The control map's name carries its
// file's absolute path ("Quorixcon-" and 16 hex digits of its FNV-1a hash),
// so that control records in different folders (each run's own, each
// worker's) never share one map, while every process naming the same file
// shares its map.
std::string controlMapName(const std::string& path);

// The control map's backing file path in the user's documents folder.
std::string controlMapPath();

}  // namespace quorix::shared
