#pragma once
// The automation interface over quorix-host's socket (docs/automation.md):
// newline-delimited JSON on a Unix-domain stream socket in the runtime
// directory. Attaches only to a host that is already running.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "controller/core/automation.h"
#include "platform/uniquefd.h"

namespace quorix::controller {

// A sheet of the served workbook and its used size from A1.
struct SheetSize {
    std::string name;
    int rows = 0, cols = 0;
};

// A block of cells as a view shows them, row by row: each value as text
// (numbers to 15 significant digits, TRUE/FALSE, errors as "#N/A"...), each
// formula as the host gives it or empty.
struct CellBlock {
    std::vector<std::vector<std::string>> values, formulas;
};

class SocketAutomation final : public ExcelAutomation {
public:
    // `socketPath` empty: attach to the newest running host of this user.
    explicit SocketAutomation(std::string socketPath = {});
    ~SocketAutomation() override;
    SocketAutomation(const SocketAutomation&) = delete;
    SocketAutomation& operator=(const SocketAutomation&) = delete;

    void attach() override;
    void detach() override;
    bool attached() const override { return static_cast<bool>(fd_); }
    std::string activeWorkbookName() override;
    void bindBeforeClose(std::function<void()> handler) override;
    void calculate() override;
    // While it waits for the answer, this process's message windows are
    // pumped, so the add-in's progress messages reach them.
    AutomationValue run(std::string_view macro, std::span<const AutomationArg> args = {}) override;
    std::vector<std::vector<AutomationValue>> read(std::string_view range) override;
    std::vector<FormulaCell> formulas(std::string_view contains) override;
    UnknownFunctions unknownFunctions() override;
    std::vector<AddinCallMismatch> addinCallMismatches() override;

    // The sheets in order, for a view of the workbook.
    std::vector<SheetSize> sheets();
    // The values and formulas of a range ("'Sheet 2'!A1:AF64").
    CellBlock cells(std::string_view range);

    // For tools and tests: one request (a JSON object without the
    // newline) and its answer line as the host sent it.
    std::string request(std::string_view json);
    // Asks the host to close its workbook (and end).
    void closeWorkbook();
    // Asks the host to load its workbook again from its file; returns the
    // load's warnings. A file that no longer loads throws EAutomationError
    // saying why, and the host keeps the workbook it had.
    std::vector<std::string> reloadWorkbook();
    // Called from processEvents() for each reload the host reports (by
    // request of any client, or because the file changed): `ok`, and when
    // not ok, why; `trigger` is "request" or "file".
    using ReloadHandler = std::function<void(bool ok, const std::string& trigger, const std::string& message)>;
    void bindReloaded(ReloadHandler handler) { reloaded_ = std::move(handler); }

    // The connection, for an event loop to watch (a QSocketNotifier); -1
    // when detached. When it is readable, processEvents() handles what came
    // (the before-close event).
    int fd() const { return fd_.get(); }
    void processEvents();

    // Sockets of the running hosts of this user, newest first.
    static std::vector<std::string> runningHosts();

private:
    // Sends one request with a fresh id and waits for the answer with that id.
    std::string exchange(std::string_view json);
    void readAvailable(bool wait);
    void deliverClose();

    std::string socketPath_;
    platform::UniqueFd fd_;
    std::string in_;
    std::map<std::uint64_t, std::string> answers_;  // by request id
    std::uint64_t nextId_ = 1;
    std::function<void()> beforeClose_;
    bool closePending_ = false;
    bool hostGone_ = false;
    struct Reload {
        bool ok;
        std::string trigger, message;
    };
    ReloadHandler reloaded_;
    std::vector<Reload> reloads_;  // events not yet delivered
};

}  // namespace quorix::controller
