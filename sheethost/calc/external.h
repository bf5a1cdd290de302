#pragma once
// External functions: how an add-in bridge adds functions to the engine.
//
//   ExternalFunction f;
//   f.name = "QxNormal";                     // case-insensitive
//   f.argKinds = {ArgKind::Value, ArgKind::Value};
//   f.isVolatile = true;
//   f.hook = [](ExternalCall& call) -> Value { ... call.caller, call.args ... };
//   engine.registerFunction(std::move(f));
//
// Resolution happens when formulas are compiled, not when they run: a call to
// a name that is neither built in nor registered compiles to a call through a
// numbered slot created for that name. An unbound slot evaluates to #NAME?;
// registering (or unregistering) a function binds (or clears) its slot, so
// formulas loaded before the registration pick it up at the next recalculation
// without being compiled again, and a call costs one indexed load.
//
// Arguments reach the hook after preparation by kind (positions beyond
// argKinds are treated as ArgKind::Value):
//   Value     one scalar; a reference is reduced by implicit intersection
//             with the calling cell, an array to its top-left element;
//             errors are passed as error values, never short-circuited.
//   Array     a reference becomes a Matrix of its cell values (empty cells
//             as Empty); scalars and arrays pass unchanged.
//   Reference a reference stays a RangeRef (read cells through the engine);
//             other values pass unchanged.
// Omitted arguments arrive as Value::missing(). The hook is called every time
// its cell is evaluated, whatever the argument values. It runs on the thread
// that recalculates; it may read and write cell values through call.engine and
// may ask for Engine::calculateFull (ignored while a recalculation is running,
// honoured when the function was called by name via Engine::callFunction).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheethost/model/address.h"
#include "sheethost/model/value.h"

namespace quorix::sheet {

class Engine;

enum class ArgKind : uint8_t { Value, Array, Reference };

struct ExternalCall {
    Engine& engine;
    std::optional<CellAddress> caller;  // none when called by name outside a cell
    std::span<const Value> args;
};

using ExternalHook = std::function<Value(ExternalCall&)>;

struct ExternalFunction {
    std::string name;
    std::vector<ArgKind> argKinds;
    bool isVolatile = false;
    ExternalHook hook;
};

class ExternalRegistry {
public:
    struct Slot {
        std::string name;  // upper case
        bool bound = false;
        std::shared_ptr<const ExternalFunction> fn;
    };

    // The slot for a name, created unbound when new.
    int32_t slotFor(std::string_view name);
    int32_t find(std::string_view name) const;  // -1 when no slot exists
    int32_t bind(ExternalFunction fn);
    bool unbind(std::string_view name);
    const Slot& slot(int32_t i) const { return slots_[size_t(i)]; }
    int32_t size() const { return int32_t(slots_.size()); }

    // Marks a call in progress for its lifetime. Meanwhile a function that
    // is unbound or replaced (a hook may do so to its own slot) is kept, and
    // released when no call is in progress any more; so a call need not hold
    // its function itself.
    class CallInProgress {
    public:
        explicit CallInProgress(const ExternalRegistry& registry) : registry_(registry) { ++registry_.calls_; }
        ~CallInProgress() {
            if (--registry_.calls_ == 0 && !registry_.retired_.empty()) registry_.retired_.clear();
        }
        CallInProgress(const CallInProgress&) = delete;
        CallInProgress& operator=(const CallInProgress&) = delete;

    private:
        const ExternalRegistry& registry_;
    };

private:
    void release(Slot& slot);

    std::vector<Slot> slots_;
    std::unordered_map<std::string, int32_t> byName_;
    mutable int32_t calls_ = 0;
    mutable std::vector<std::shared_ptr<const ExternalFunction>> retired_;
};

}  // namespace quorix::sheet
