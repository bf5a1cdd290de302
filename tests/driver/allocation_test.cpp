// Nothing is allocated per iteration: a simulation of many iterations makes
// as many allocations as one of few. Its own program, since it counts every
// operator new of the process.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "addin/distributions/qxfunctions.h"
#include "addin/engine/outputs.h"
#include "tests/driver/drivesession.h"
#include "tests/support/allocation_count.h"
#include "tests/support/child_process.h"

namespace {

using quorix::testing::DriveSession;
using quorix::testing::NameArg;

// The allocations of one simulation of a small cohort-like model (random
// inputs feeding outputs, progress messages answered by the controller's
// stand-in window, in this process or, through the sockets, in another).
long allocationsOfRun(int iterations, bool controllerElsewhere) {
    DriveSession s;
    std::unique_ptr<quorix::testing::ChildProcess> controller;
    if (controllerElsewhere) {
        controller = std::make_unique<quorix::testing::ChildProcess>([](const auto& parent) {
            parent.write(quorix::platform::createMessageWindow(
                [](quorix::platform::WindowHandle, quorix::platform::MessageId, quorix::platform::WParam,
                   quorix::platform::LParam) { return quorix::platform::LResult {0}; }));
            quorix::testing::serveMessagesForever();
        });
        s.rec.guiwnd = controller->read();
    }
    std::deque<NameArg> names;
    for (const char* n : {"cost", "effect", "difference"}) names.emplace_back(n);
    s.book.add(0, 0, [] { return QxBeta(30, 270); });
    s.book.add(0, 1, [] { return QxGamma(16, 250); });
    s.book.add(0, 2, [] { return QxLognormal(0.7, 0.1); });
    s.book.add(1, 0, [&] { return QxOutput(names[0].get(), s.book.value(0) * s.book.value(1)); });
    s.book.add(1, 1, [&] { return QxOutput(names[1].get(), s.book.value(2)); });
    s.book.add(1, 2, [&] { return QxOutput(names[2].get(), s.book.value(3) - s.book.value(4)); });
    s.rec.itcount = iterations;
    // The stand-in window keeps every record it is sent; room for them first.
    s.messages.reserve(static_cast<std::size_t>(iterations));
    s.tags.reserve(static_cast<std::size_t>(iterations));
    s.sizes.reserve(static_cast<std::size_t>(iterations));
    const long before = quorix::testing::allocationCount();
    const auto rec = s.simulate();
    const long made = quorix::testing::allocationCount() - before;
    EXPECT_EQ(rec.status, -1);
    EXPECT_EQ(rec.itcount, iterations);
    return made;
}

TEST(IterationAllocations, ManyIterationsAllocateAsMuchAsFew) {
    for (bool controllerElsewhere : {false, true}) {
        SCOPED_TRACE(controllerElsewhere ? "controller in another process" : "controller in this process");
        allocationsOfRun(10, controllerElsewhere);  // what is made once per process
        const long few = allocationsOfRun(1000, controllerElsewhere);
        const long many = allocationsOfRun(5000, controllerElsewhere);
        EXPECT_GT(few, 0);
        EXPECT_EQ(many, few);
    }
}

}  // namespace
