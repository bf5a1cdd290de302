#include "cli/minimumtext.h"

#include "controller/core/minimisercells.h"

namespace quorix::cli {

std::string minimumText(const MinimumOutcome& m) {
    return controller::minimumText(m.name, m.cells, {m.point, m.value});
}

}  // namespace quorix::cli
