// An add-in for the interface tests: a few functions of every type-text
// code, registered from xlAutoOpen through the value layer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addin/host/xllunit.h"

namespace {

namespace xl = quorix::platform::xl;
using namespace quorix::addin::host;

// Owns the value layer that every export uses; xlAutoOpen creates it once and it is never reset,
// so it survives a close and a later reopen.
std::unique_ptr<Tdualiface12> layer;
// Holds one registration id per entry in rows, in the same order, with 0 where the host answered
// with something other than a number; xlAutoClose walks it to unregister.
std::vector<int> regids;
// Makes a second xlAutoOpen return 1 at once without registering again; xlAutoClose clears it.
bool registered = false;
// Counts xlAutoFree12 calls, so the tests can see through TaFreeCount which results came back to
// be freed.
int freecount = 0;
int volatilecount = 0;

// Each name serves as both the procedure and the function text of its registration, and arghelp
// gives one help text per argument.
struct Row {
    const char* name;
    const char* typetext;
    const char* argtext;
    int macrotype;
    std::vector<const char*> arghelp;
};

// There are 18 entries, which the tests expect as the registered count; the entries with a macro
// type of 0 (TaSetOk, TaRecalc) are the ones the tests expect to be hidden.
const Row rows[] = {
    {"TaAdd", "BBB", "a,b", 1, {"first", "second"}},
    {"TaIdentity", "JJ", "n", 1, {"an integer"}},
    {"TaNot", "AA", "flag", 1, {"a truth value"}},
    {"TaLength", "BD", "text", 1, {"a text"}},
    {"TaSetOk", "AD", "", 0, {""}},
    {"TaEcho", "QQ", "value", 1, {"any value"}},
    {"TaSumQ", "BQ", "range", 1, {"numbers"}},
    {"TaKSum", "BK%", "range", 1, {"numbers"}},
    {"TaKScale", "K%K%B", "range,factor", 1, {"numbers", "factor"}},
    {"TaOSum", "BO", "range", 1, {"numbers"}},
    {"TaVolatile", "B!", "", 1, {}},
    {"TaRecalc", "A", "", 0, {}},
    {"TaAddress", "Q", "", 1, {}},
    {"TaShowAddress", "Q", "", 1, {}},
    {"TaHostVersion", "B", "", 1, {}},
    {"TaNamed", "BQB", "name,value", 1, {"a name", "a value"}},
    {"TaScribble", "BQD", "value,text", 1, {"a text", "a text"}},
    {"TaWeigh", "BJBQB", "a,b,c,d", 1, {"an integer", "a number", "a value", "a number"}},
};

// Builds the register arguments in order: module name, procedure, type text, function text,
// argument text, macro type, category, two missing values, then the function help. After that come
// the per-argument helps and a trailing missing value. Every built value is freed after the call,
// and a numeric result is rounded to the id, for example 3.0 gives 3.
int registerrow(const Row& row) {
    std::vector<pxloper> args = {layer->newtext(layer->XLLname), layer->newtext(row.name), layer->newtext(row.typetext),
                                 layer->newtext(row.name),          layer->newtext(row.argtext), layer->newnumber(row.macrotype),
                                 layer->newtext("Quorix tests"),    layer->newmissing(),        layer->newmissing(),
                                 layer->newtext("test function")};
    for (const char* help : row.arghelp) args.push_back(layer->newtext(help));
    args.push_back(layer->newmissing());
    Txloper result {};
    layer->ExcelCallback(xlfRegister, &result, static_cast<int>(args.size()), args.data());
    for (pxloper a : args) layer->freepxloper(a);
    return xl::kindOf(result) == xltypeNum ? static_cast<int>(result.val.num + 0.5) : 0;
}

// Starts from 12.0, then replaces it with the integer part of the workspace answer with its last
// two characters removed, for example "16.0" gives "16", which gives 16. Texts of two characters
// or fewer, or ones stoi rejects, leave 12.0. The result is handed to xlFree whether or not the
// query succeeded.
void detectversion() {
    Txloper arg {};
    arg.xltype = xltypeInt;
    arg.val.w = xlWorkspaceVersion;
    Txloper result {};
    pxloper args[] = {&arg};
    xlversion = 12.0;
    if (layer->ExcelCallback(xlfGetWorkspace, &result, 1, args) == xlretSuccess) {
        const std::string text = layer->getxloperstr(&result);
        try {
            if (text.size() > 2) xlversion = std::stoi(text.substr(0, text.size() - 2));
        } catch (const std::exception&) {
            xlversion = 12.0;
        }
    }
    pxloper toFree = &result;
    layer->ExcelCallback(xlFree, nullptr, 1, &toFree);
}

// A returned text the host hands back through xlAutoFree12.
pxloper returnedtext(const std::string& text) {
    pxloper v = layer->newtext(text);
    // Setting the flag makes the host return this value through xlAutoFree12 instead of keeping
    // it.
    v->xltype |= xlbitDLLFree;
    return v;
}

}  // namespace

extern "C" {

int xlAutoOpen() {
    // A repeated open keeps the ids it already has instead of adding a second set.
    if (registered) return 1;
    if (!layer) {
        layer = std::make_unique<Tdualiface12>();
        dualiface = layer.get();
    }
    // The version and the module name are looked up before the loop, because each registration
    // passes layer->XLLname as its module.
    detectversion();
    layer->GetName();
    registered = true;
    for (const Row& row : rows) regids.push_back(registerrow(row));
    return 1;
}

int xlAutoClose() {
    // Ids of 0 from failed registrations are sent too; the unregister results are not inspected.
    for (int id : regids) {
        Txloper arg {};
        arg.xltype = xltypeNum;
        arg.val.num = id;
        pxloper args[] = {&arg};
        Txloper result {};
        layer->ExcelCallback(xlfUnregister, &result, 1, args);
    }
    // Clearing the ids and the flag lets a later xlAutoOpen register everything afresh.
    regids.clear();
    registered = false;
    return 1;
}

void xlAutoFree12(Txloper* value) {
    ++freecount;
    // The flag is cleared before the value goes to the layer's own free, and the count grows once
    // per returned value.
    value->xltype &= ~xlbitDLLFree;
    layer->freepxloper(value);
}

int TaFreeCount() { return freecount; }

double TaAdd(double a, double b) { return a + b; }
std::int32_t TaIdentity(std::int32_t n) { return n; }
// Any nonzero flag gives 0, and only 0 gives 1.
std::int16_t TaNot(std::int16_t flag) { return flag ? 0 : 1; }
// The first byte of a byte-counted text is its length, so no characters are read.
double TaLength(unsigned char* text) { return text[0]; }

// Answers through its argument: it writes the length-prefixed text "OK" over the caller's buffer,
// which must hold at least three bytes.
std::int16_t TaSetOk(unsigned char* text) {
    text[0] = 2;
    text[1] = 'O';
    text[2] = 'K';
    return 1;
}

Txloper* TaEcho(Txloper* value) {
    // Each call overwrites the one static copy. That copy carries no free flag, so the host never
    // sends it to xlAutoFree12, unlike the text path.
    static Txloper copy;
    if (xl::kindOf(*value) == xltypeStr) return returnedtext(layer->getxloperstr(value));
    copy = *value;
    return &copy;
}

// A single number is returned as it is, and any other non-array gives -1. In an array only numeric
// cells count, so {1, "skip", 2.5, #DIV/0!} sums to 3.5.
double TaSumQ(Txloper* value) {
    if (xl::kindOf(*value) == xltypeNum) return value->val.num;
    if (xl::kindOf(*value) != xltypeMulti) return -1;
    double sum = 0;
    const int count = layer->getxlopermultirows(value) * layer->getxlopermulticols(value);
    for (int i = 0; i < count; ++i) {
        if (layer->getmultitype(value, i) == static_cast<int>(xltypeNum)) sum += layer->getmultinumvalue(value, i);
    }
    return sum;
}

double TaKSum(xl::Txlarray* array) {
    const std::int64_t head = xlarhead(array);
    // The element count is rows times columns, both read from the packed array head.
    const int count = layer->xlarad(head, 0) * layer->xlarad(head, 1);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += xl::xlarrayValues(array)[i];
    return sum;
}

xl::Txlarray* TaKScale(xl::Txlarray* array, double factor) {
    // One static buffer for up to 64 values is reused by every call, so each result replaces the
    // one before it. Larger inputs return nullptr.
    alignas(double) static unsigned char buffer[xl::xlarrayBytes(64)];
    auto* out = reinterpret_cast<xl::Txlarray*>(buffer);
    const std::int64_t head = xlarhead(array);
    const int rowsv = layer->xlarad(head, 0);
    const int colsv = layer->xlarad(head, 1);
    if (rowsv * colsv > 64) return nullptr;
    const std::int64_t outhead = layer->xlaradrev(rowsv, colsv);
    // Writes the packed head for the output shape into the front of the buffer, ahead of the
    // scaled values.
    std::memcpy(out, &outhead, sizeof outhead);
    for (int i = 0; i < rowsv * colsv; ++i) xl::xlarrayValues(out)[i] = factor * xl::xlarrayValues(array)[i];
    return out;
}

// Weighted by position, so the order of the values shows.
double TaOSum(std::uint16_t* rowsv, std::uint16_t* colsv, double* values) {
    double sum = 0;
    // Element i has weight i + 1, so a 2x2 input of 1, 2, 3, 4 gives 1 + 4 + 9 + 16 = 30.
    for (int i = 0; i < *rowsv * *colsv; ++i) sum += (i + 1) * values[i];
    return sum;
}

// Each call adds one, so the first call returns 1 and calls made during a recalculation are
// counted too.
double TaVolatile() { return ++volatilecount; }

// Returns 1 only if the calculate callback reports success.
std::int16_t TaRecalc() { return layer->ExcelCalculate(xlcCalculateNow) == xlretSuccess ? 1 : 0; }

Txloper* TaAddress() { return returnedtext(layer->GetCellAddress()); }

Txloper* TaShowAddress() {
    pxloper v = layer->showaddress();
    // Flagged like returnedtext, so this value also comes back through xlAutoFree12.
    v->xltype |= xlbitDLLFree;
    return v;
}

double TaHostVersion() { return xlversion; }

// The shape of an output function: a name and the value it passes through.
double TaNamed(Txloper*, double value) { return value; }

// Every argument weighed by its position, so that one taken from the wrong
// register shows.
double TaWeigh(std::int32_t a, double b, Txloper* c, double d) {
    // With a = -2, b = 0.5, c = 7 and d = 0.25 the result is -2000 + 50 + 70 + 0.25. A c that is
    // not a number adds -10.
    return 1000.0 * a + 100 * b + 10 * (xl::kindOf(*c) == xltypeNum ? c->val.num : -1) + d;
}

// Reads the lengths of both texts, then overwrites everything it was given,
// as an add-in may: a later call must be given its arguments afresh.
double TaScribble(Txloper* value, unsigned char* text) {
    // The value's text length is added to 1000 times the byte text's length, so "ab" and "xyz"
    // give 2 + 3000 = 3002; a value that is not text counts as -1.
    const double lengths = (xl::kindOf(*value) == xltypeStr ? value->val.str[0] : -1) + 1000.0 * text[0];
    if (xl::kindOf(*value) == xltypeStr) value->val.str[0] = 0;
    value->xltype = xltypeNum;
    value->val.num = -1;
    text[0] = 0;
    return lengths;
}

}  // extern "C"
