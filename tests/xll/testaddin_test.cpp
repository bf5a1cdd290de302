// The test add-in loaded, registered through the callback and called through
// libffi with every argument and result kind.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "sheethost/xll/addin.h"
#include "sheethost/xll/argbuffers.h"
#include "sheethost/xll/dispatcher.h"
#include "platform/paths.h"
#include "tests/xll/fakehost.h"

namespace {

using namespace quorix::sheethost::xll;
using quorix::sheethost::xll::testing::FakeHost;
namespace xl = quorix::platform::xl;

// Built next to this program.
std::string binDir() { return quorix::platform::moduleDir(nullptr); }
// The add-in library is expected in the same directory as the test program.
std::string addinPath() { return binDir() + "/quorix-testaddin.so"; }

class AddinTest : public ::testing::Test {
protected:
    // The callback target is set before the add-in opens, so the register calls made inside
    // autoOpen reach this fixture's dispatcher.
    void SetUp() override {
        setCallbackTarget(&dispatcher);
        addin = Addin::open(addinPath());
        EXPECT_EQ(addin->autoOpen(), 1);
    }
    // Teardown runs in the reverse order of setup. It first closes the add-in, then drops whatever
    // it still has registered with the host, releases the library, and only then clears the
    // callback target.
    void TearDown() override {
        addin->autoClose();
        host.functions.removeAddin(*addin);
        addin.reset();
        setCallbackTarget(nullptr);
    }

    // A missing name records a test failure but still returns the empty pointer, so callers that
    // go on to dereference it must assert first.
    std::shared_ptr<const XllFunction> fn(const char* name) {
        auto f = host.functions.find(name);
        EXPECT_TRUE(f) << name << " is not registered";
        return f;
    }
    int freeCount() {
        // Reads the add-in's free counter directly through its exported symbol, not through a
        // registered function.
        auto count = reinterpret_cast<int (*)()>(addin->symbol("TaFreeCount"));
        return count();
    }

    // host is declared before dispatcher because the dispatcher is built from it, and members are
    // initialised in declaration order.
    FakeHost host;
    CallbackDispatcher dispatcher {host};
    std::unique_ptr<Addin> addin;
};

TEST_F(AddinTest, RegistersItsFunctionsThroughTheCallback) {
    // 18 is the number of rows the add-in registers.
    EXPECT_EQ(host.functions.all().size(), 18u);
    EXPECT_TRUE(host.logLines.empty()) << host.logLines.front();
    auto add = fn("taadd");  // names compare without case
    ASSERT_TRUE(add);
    EXPECT_EQ(add->registration().module, addin->path());  // from xlGetName
    EXPECT_EQ(add->registration().category, "Quorix tests");
    EXPECT_EQ(add->registration().argumentHelps, (std::vector<std::string> {"first", "second"}));
    EXPECT_TRUE(fn("TaVolatile")->isVolatile());
    EXPECT_FALSE(add->isVolatile());
    EXPECT_TRUE(fn("TaSetOk")->hidden());
    EXPECT_TRUE(fn("TaRecalc")->hidden());
    EXPECT_FALSE(add->hidden());

    // The add-in read its host version from the workspace query.
    CallResult version = fn("TaHostVersion")->call(nullptr);
    // detectversion strips the last two characters from the fake host's workspace answer, and that
    // answer is expected to give 16.
    EXPECT_EQ(version.number, 16.0);
}

TEST_F(AddinTest, ScalarArgumentsAndResults) {
    ArgSlot two[2];
    two[0].number = 1.5;
    two[1].number = 2.25;
    // 1.5 + 2.25 = 3.75, which is exact in binary, so the equality check holds.
    EXPECT_EQ(fn("TaAdd")->call(two).number, 3.75);

    // An integer, numbers and a value in one call, each read from its place.
    xl::Txloper seven {};
    seven.xltype = xl::xltypeNum;
    seven.val.num = 7;
    ArgSlot four[4];
    four[0].integer = -2;
    four[1].number = 0.5;
    four[2].value = &seven;
    four[3].number = 0.25;
    // An argument read from the wrong slot would change one weighted term, so the sum shows which
    // position was misread.
    EXPECT_EQ(fn("TaWeigh")->call(four).number, -2000 + 50 + 70 + 0.25);

    // The extremes of the 32-bit range must pass through the integer slot without change.
    for (std::int32_t n : {0, -7, INT_MIN, INT_MAX}) {
        ArgSlot one[1];
        one[0].integer = n;
        EXPECT_EQ(fn("TaIdentity")->call(one).integer, n);
    }
    // The boolean result kind is checked as well as its value, so a wrong return type in the call
    // shows.
    for (std::int16_t b : {0, 1}) {
        ArgSlot one[1];
        one[0].boolean = b;
        const CallResult r = fn("TaNot")->call(one);
        EXPECT_EQ(r.kind, ResultKind::Boolean);
        EXPECT_EQ(r.boolean, b ? 0 : 1);
    }
}

TEST_F(AddinTest, ByteTextsGoByReference) {
    ByteTextBuffer text;
    text.set("abc");
    ArgSlot one[1];
    one[0].byteText = text.data();
    EXPECT_EQ(fn("TaLength")->call(one).number, 3);
    text.set(std::string(300, 'z'));
    // A byte text keeps its length in one byte, so 300 characters are expected to be reported as
    // 255.
    EXPECT_EQ(fn("TaLength")->call(one).number, 255);
    // Hidden control functions answer through their text argument.
    EXPECT_EQ(fn("TaSetOk")->call(one).boolean, 1);
    EXPECT_EQ(text.text(), "OK");
}

TEST_F(AddinTest, HostValuesInAndOut) {
    HostValue range(makeMulti(2, 2));
    range.get()->val.array.lparray[0] = makeNumber(1);
    range.get()->val.array.lparray[1] = makeText("skip");
    range.get()->val.array.lparray[2] = makeNumber(2.5);
    range.get()->val.array.lparray[3] = makeError(xl::xlerrDiv0);
    ArgSlot one[1];
    one[0].value = range.get();
    // Only the two numeric cells count: 1 + 2.5 = 3.5.
    EXPECT_EQ(fn("TaSumQ")->call(one).number, 3.5);

    auto echo = fn("TaEcho");
    xl::Txloper number = makeNumber(-2);
    one[0].value = &number;
    CallResult r = echo->call(one);
    ASSERT_EQ(r.kind, ResultKind::Value);
    EXPECT_EQ(xl::kindOf(*r.value), xl::xltypeNum);
    EXPECT_EQ(r.value->val.num, -2);
    const int freedBefore = freeCount();
    // A number comes back from the add-in's static copy with no free flag, so releasing it must
    // not reach xlAutoFree12.
    echo->releaseResult(r);
    EXPECT_EQ(freeCount(), freedBefore);

    // A text comes back flagged for the add-in to free, and goes back to it.
    HostValue text(makeText("echo me"));
    one[0].value = text.get();
    r = echo->call(one);
    EXPECT_EQ(r.value->xltype, xl::xltypeStr | xl::xlbitDLLFree);
    // The text is copied into host memory before release, because releasing hands the add-in's
    // value back to be freed.
    HostValue kept(copyToHost(*r.value));
    echo->releaseResult(r);
    EXPECT_EQ(freeCount(), freedBefore + 1);
    EXPECT_EQ(textOf(*kept), "echo me");
}

TEST_F(AddinTest, NumberArraysInBothForms) {
    NumberArrayBuffer array;
    array.reset(2, 3);
    const double values[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(array.values(), values, sizeof values);

    ArgSlot one[1];
    one[0].array = array.array();
    // The six values 1 to 6 sum to 21.
    EXPECT_EQ(fn("TaKSum")->call(one).number, 21);

    ArgSlot scale[2];
    scale[0].array = array.array();
    scale[1].number = 10;
    const CallResult r = fn("TaKScale")->call(scale);
    ASSERT_EQ(r.kind, ResultKind::NumberArray);
    // A count of 6 for the 2x3 result must pass the bound of 100.
    ASSERT_EQ(checkedArrayCount(r.array, 100), 6);
    EXPECT_EQ(r.array->rows, 2);
    EXPECT_EQ(r.array->columns, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(xl::xlarrayValues(r.array)[i], 10 * values[i]);

    ThreeArrayBuffer o;
    o.reset(2, 2);
    for (int i = 0; i < 4; ++i) o.values()[i] = i + 1;
    ArgSlot three[1];
    three[0].three = o.slot();
    // Weighted by position, the values 1 to 4 give 30, so values read in the wrong order would
    // change the sum.
    EXPECT_EQ(fn("TaOSum")->call(three).number, 1 * 1 + 2 * 2 + 3 * 3 + 4 * 4);
}

// These are globals because onCalculate takes a plain function, which can reach the function and
// the seen value only through them.
std::shared_ptr<const XllFunction> volatileDuringRecalc;
double seenDuringRecalc = 0;
void recalcCallsVolatile() { seenDuringRecalc = volatileDuringRecalc->call(nullptr).number; }

TEST_F(AddinTest, FunctionRunByNameRecalculatesReentrantly) {
    const double first = fn("TaVolatile")->call(nullptr).number;
    volatileDuringRecalc = fn("TaVolatile");
    host.onCalculate = &recalcCallsVolatile;
    EXPECT_EQ(fn("TaRecalc")->call(nullptr).boolean, 1);
    EXPECT_EQ(host.recalculations, 1);
    // The nested call made during recalculation must see the counter one past the call made just
    // before it, which proves the add-in was re-entered while TaRecalc ran.
    EXPECT_EQ(seenDuringRecalc, first + 1);
    // Dropped so the function does not outlive the add-in that teardown closes.
    volatileDuringRecalc.reset();
}

TEST_F(AddinTest, CallerAddressSeenFromInsideTheAddin) {
    auto address = fn("TaAddress");
    auto show = fn("TaShowAddress");
    const int freedBefore = freeCount();
    // Caller positions are zero-based row then column, so {6, 1} is B7 and {1048575, 16383} is the
    // last cell, XFD1048576. With no caller, both functions give the same fixed text.
    const struct {
        std::optional<CellPosition> caller;
        const char* withSheet;
        const char* cell;
    } cases[] = {{CellPosition {6, 1}, "[Book.xlsx]Sheet1:B7", "B7"},
                 {CellPosition {1048575, 16383}, "[Book.xlsx]Sheet1:XFD1048576", "XFD1048576"},
                 {std::nullopt, "No Caller ID", "No Caller ID"}};
    for (const auto& c : cases) {
        host.caller = c.caller;
        CallResult a = address->call(nullptr);
        EXPECT_EQ(textOf(*a.value), c.withSheet);
        address->releaseResult(a);
        CallResult s = show->call(nullptr);
        EXPECT_EQ(textOf(*s.value), c.cell);
        show->releaseResult(s);
    }
    // Each of the three cases returns two flagged texts, so there are 6 frees.
    EXPECT_EQ(freeCount(), freedBefore + 6);
}

TEST_F(AddinTest, RegistrationOfAMissingProcedureIsRefused) {
    // Marks this add-in as the one making the callback, because the call below goes straight to
    // the callback entry and not through the add-in.
    ActiveAddin scope(addin.get());
    HostValue module(makeText(addin->path()));
    HostValue proc(makeText("TaMissing"));
    HostValue type(makeText("BB"));
    xl::Txloper* args[] = {module.get(), proc.get(), type.get(), proc.get()};
    xl::Txloper result = makeNil();
    // The callback itself succeeds. The refusal shows in an error result, a log line that names
    // the procedure, and no entry in the function table.
    EXPECT_EQ(MdCallBack12(149, 4, args, &result), xl::xlretSuccess);
    EXPECT_EQ(xl::kindOf(result), xl::xltypeErr);
    ASSERT_FALSE(host.logLines.empty());
    EXPECT_NE(host.logLines.back().find("TaMissing"), std::string::npos) << host.logLines.back();
    EXPECT_FALSE(host.functions.find("TaMissing"));
}

// Registering again under "TAADD" matches "TaAdd" without case, so the old entry and its id are
// dropped and the count stays 18.
TEST_F(AddinTest, RegisteringANameAgainReplacesIt) {
    const double oldId = fn("TaAdd")->id();
    Registration again = fn("TaIdentity")->registration();
    again.functionText = "TAADD";
    auto replaced = host.functions.add(again, *addin);
    EXPECT_EQ(host.functions.find("TaAdd"), replaced);
    EXPECT_FALSE(host.functions.byId(oldId));
    EXPECT_EQ(host.functions.all().size(), 18u);
}

TEST_F(AddinTest, CloseUnregistersEverything) {
    // Teardown calls autoClose again afterwards, and by then the add-in has no ids left to
    // unregister.
    EXPECT_EQ(addin->autoClose(), 1);
    EXPECT_TRUE(host.functions.all().empty());
}

// Three-array dimensions must fit in 16 bits, so 65535 is accepted and 65536 is not. Number arrays
// refuse a negative dimension or a product too large to carry.
TEST(ArgBuffers, RefuseShapesTheyCannotCarry) {
    ThreeArrayBuffer o;
    EXPECT_THROW(o.reset(65536, 1), std::invalid_argument);
    EXPECT_NO_THROW(o.reset(65535, 1));
    NumberArrayBuffer k;
    EXPECT_THROW(k.reset(-1, 2), std::invalid_argument);
    EXPECT_THROW(k.reset(1 << 30, 1 << 30), std::invalid_argument);
    k.reset(0, 0);
    // An empty array counts 0, while a negative dimension or a count above the bound gives -1.
    EXPECT_EQ(checkedArrayCount(k.array(), 10), 0);
    xl::Txlarray bad {-1, 3};
    EXPECT_EQ(checkedArrayCount(&bad, 10), -1);
    xl::Txlarray huge {1 << 20, 1 << 20};
    EXPECT_EQ(checkedArrayCount(&huge, 1 << 24), -1);
}

// Each error message must name what went wrong: the missing path, or the entry point the library
// lacks.
TEST(AddinLoad, ExplainsWhatCannotBeLoaded) {
    try {
        Addin::open("/nonexistent/addin.so");
        FAIL() << "opened a missing file";
    } catch (const AddinError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/addin.so"), std::string::npos);
    }
    try {
        Addin::open(binDir() + "/libquorix-platform.so");
        FAIL() << "opened a library without entry points";
    } catch (const AddinError& e) {
        EXPECT_NE(std::string(e.what()).find("xlAutoOpen"), std::string::npos) << e.what();
    }
}

}  // namespace
