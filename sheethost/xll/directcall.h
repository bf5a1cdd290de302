#pragma once
// Calls of the commonest function shapes without libffi: a number result
// and at most four arguments, each a number ("B"), an integer ("J") or a
// value ("Q"). Each shape is an ordinary call through a pointer of the
// exact prototype its type text declares.
#include "sheethost/xll/fficaller.h"

namespace quorix::sheethost::xll {

using DirectCall = CallResult (*)(void* function, ArgSlot* slots);

// The direct call for that type, or nullptr when libffi must make it.
DirectCall directCallFor(const TypeText& type);

}  // namespace quorix::sheethost::xll
