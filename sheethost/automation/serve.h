#pragma once
// Serving one workbook over the automation socket until a client closes it
// or the process is asked to stop (SIGINT, SIGTERM).
#include <string>
#include <vector>

namespace quorix::sheethost::automation {

// Returns the process's exit code: 0 after a close, 2 when the workbook
// cannot be read or the socket cannot be made. `watchFile`: reload the
// workbook when another program saves its file.
int serveWorkbook(const std::string& file, const std::vector<std::string>& addins, bool watchFile = true);

}  // namespace quorix::sheethost::automation
