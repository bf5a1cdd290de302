/*
 * Maps function names to numbered slots that compiled formulas call through. Binding and unbinding
 * change a slot's function but never remove the slot, so the slot ids already compiled into
 * formulas stay valid. While any call is in progress, a released function is parked in retired_
 * instead of being destroyed.
 */
#include "sheethost/calc/external.h"

#include <stdexcept>

#include "sheethost/model/workbook.h"

namespace quorix::sheet {

int32_t ExternalRegistry::slotFor(std::string_view name) {
    // Names are matched in ASCII upper case, so "qxnormal" and "QxNormal" share one slot.
    auto up = upperAscii(name);
    auto it = byName_.find(up);
    if (it != byName_.end()) return it->second;
    Slot s;
    s.name = up;
    slots_.push_back(std::move(s));
    // A slot's id is its index, and slots are only ever appended.
    int32_t id = int32_t(slots_.size()) - 1;
    byName_.emplace(std::move(up), id);
    return id;
}

int32_t ExternalRegistry::find(std::string_view name) const {
    auto it = byName_.find(upperAscii(name));
    return it == byName_.end() ? -1 : it->second;
}

int32_t ExternalRegistry::bind(ExternalFunction fn) {
    if (fn.name.empty()) throw std::invalid_argument("an external function needs a name");
    if (!fn.hook) throw std::invalid_argument("external function '" + fn.name + "' has no call hook");
    int32_t id = slotFor(fn.name);
    // Rebinding a name replaces its function in the same slot. The old function is released first.
    release(slots_[size_t(id)]);
    slots_[size_t(id)].fn = std::make_shared<const ExternalFunction>(std::move(fn));
    slots_[size_t(id)].bound = true;
    return id;
}

bool ExternalRegistry::unbind(std::string_view name) {
    int32_t id = find(name);
    // The result is false for a name with no slot or with an unbound slot.
    if (id < 0 || !slots_[size_t(id)].bound) return false;
    slots_[size_t(id)].bound = false;
    release(slots_[size_t(id)]);
    return true;
}

void ExternalRegistry::release(Slot& slot) {
    // While a call runs, the function moves into retired_ so the running hook stays alive. The
    // last CallInProgress clears retired_.
    if (calls_ > 0 && slot.fn) retired_.push_back(std::move(slot.fn));
    slot.fn.reset();
}

}  // namespace quorix::sheet
