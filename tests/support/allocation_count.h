#pragma once
// Counts every operator new of the process: for the tests that nothing is
// allocated per recalculation or per iteration. A program links
// allocation_count.cpp into itself (never through the shared test support,
// which every test program links) and runs only such tests.

namespace quorix::testing {

// How many allocations the process has made so far.
long allocationCount();

}  // namespace quorix::testing
