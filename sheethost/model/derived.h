#pragma once
// What is kept from the values of constant cells (the lookup indexes of the
// functions): the workbook owns it, so that it goes wherever the cells go, a
// copy of the cells starts without it, and every change to a constant is
// told to it before it is made.
#include <memory>

#include "sheethost/model/address.h"

namespace quorix::sheet {

class ConstantsWatcher {
public:
    virtual ~ConstantsWatcher() = default;
    // The constant in `at` changes (set, cleared or overwritten).
    virtual void constantChanged(const CellAddress& at) = 0;
};

// Holds a workbook's watcher: moves with the workbook, and is left behind
// when the workbook is copied (the copy's cells may then change apart).
class WatcherSlot {
public:
    WatcherSlot() = default;
    WatcherSlot(const WatcherSlot&) {}
    WatcherSlot& operator=(const WatcherSlot&) {
        p_.reset();
        return *this;
    }
    WatcherSlot(WatcherSlot&&) noexcept = default;
    WatcherSlot& operator=(WatcherSlot&&) noexcept = default;

    ConstantsWatcher* get() const { return p_.get(); }
    void reset(std::unique_ptr<ConstantsWatcher> w) { p_ = std::move(w); }

private:
    std::unique_ptr<ConstantsWatcher> p_;
};

}  // namespace quorix::sheet
