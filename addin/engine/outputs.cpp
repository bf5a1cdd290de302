#include "addin/engine/outputs.h"

#include <exception>
#include <memory>
#include <string>

#include "addin/engine/dlloutputlist.h"
#include "addin/engine/globals.h"
#include "addin/engine/hosttext.h"
#include "addin/engine/nan.h"
#include "platform/messagesink.h"
#include "shared/memmap/statuscodes.h"

namespace quorix::engine {

namespace xl = platform::xl;
namespace st = shared::status;

namespace {

// When a running form stores its value.
enum class Tstorewhen {
    everyiteration,
    lastafternamecheck,   // last iteration of the run, tested after the name check
    lastbeforenamecheck,  // last iteration, tested first: other iterations skip the check
};

// What sets the four functions apart.
struct Tfamily {
    Tfunclist Tdlloutputlist::*list;
    std::int32_t Tdlloutputlist::*cursor;
    std::int32_t shared::TControlRec::*counter;
    bool perrun;  // one slot per run rather than per iteration
    bool runrecord;
    std::int32_t duplicatestatus;
    const char* duplicatetext;
    std::int32_t emptystatus;
    const char* emptytext;
    Tstorewhen storewhen;
    bool nanwhenunregistered;
};

constexpr Tfamily outputfamily {&Tdlloutputlist::outfunclist, &Tdlloutputlist::outfuncnum,
                                &shared::TControlRec::outnum, false, false, st::duplicateOutputName,
                                "Duplicate output function name at ", st::emptyOutputName,
                                "Empty string output function name at ", Tstorewhen::everyiteration, false};
constexpr Tfamily runoutputfamily {&Tdlloutputlist::runoutfunclist, &Tdlloutputlist::runoutfuncnum,
                                   &shared::TControlRec::runoutnum, true, true, st::duplicateRunOutputName,
                                   "Duplicate QxRunoutput function name at ", st::emptyRunOutputName,
                                   "Empty string QxRunoutput function name at ", Tstorewhen::lastafternamecheck, true};
constexpr Tfamily sensfamily {&Tdlloutputlist::sensfunclist, &Tdlloutputlist::sensfuncnum,
                              &shared::TControlRec::sensnum, false, false, st::duplicateSensInputName,
                              "Duplicate Sensinput function name at ", st::emptySensInputName,
                              "Empty string Sensinput function name at ", Tstorewhen::everyiteration, false};
constexpr Tfamily runsensfamily {&Tdlloutputlist::sensrunfunclist, &Tdlloutputlist::sensrunfuncnum,
                                 &shared::TControlRec::runsensnum, true, false, st::duplicateRunSensInputName,
                                 "Duplicate QxRunSensinput function name at ", st::emptyRunSensInputName,
                                 "Empty string QxRunSensinput function name at ", Tstorewhen::lastbeforenamecheck,
                                 false};

void adderror(std::string text) {
    if (text.size() > kShortStringMax) text.resize(kShortStringMax);
    errorlist.WriteError(text);
}

double countform(const Tfamily& family, xl::Txloper* name, double value) {
    Tdlloutputlist& dl = *dlloutputlist;
    const std::string n = hosttext(name);
    controlrec.*family.counter += 1;
    std::unique_ptr<TOutputfunc> site =
        family.runrecord ? std::make_unique<TRunOutputfunc>() : std::make_unique<TOutputfunc>();
    site->fname = n;
    site->funits = hostunits(name);
    site->faddress = calleraddress();
    const std::int32_t slots = family.perrun ? controlrec.runcount : controlrec.itcount;
    site->fvalues.assign(static_cast<std::size_t>(slots > 0 ? slots : 0), NaN);
    Tfunclist& list = dl.*family.list;
    list.push_back(std::move(site));
    const TOutputfunc& added = *list.back();
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
        if (list[j]->fname == n) {
            controlrec.status = family.duplicatestatus;
            adderror(family.duplicatetext + added.faddress + ": " + n);
        }
    }
    if (n.empty()) {
        controlrec.status = family.emptystatus;
        adderror(family.emptytext + added.faddress);
    }
    if (controlmap != nullptr) controlmap->WriteRec(controlrec);
    return value;
}

// Points the cursor at the call site of that name; on failure the registry
// reports it (status 23 and one text).
bool findsite(Tdlloutputlist& dl, xl::Txloper* name, Tfunclist& list, std::int32_t& cursor) {
    const auto size = static_cast<std::int32_t>(list.size());
    if (cursor >= 0 && cursor < size) {
        const TOutputfunc& site = *list[cursor];
        if (hostunitsequal(name, site.funits) || hosttextequals(name, site.fname)) return true;
    }
    for (std::int32_t j = 0; j < size; ++j) {
        if (hosttextequals(name, list[j]->fname)) {
            cursor = j;
            return true;
        }
    }
    return dl.checkputok(hosttext(name), list, cursor);
}

double runform(const Tfamily& family, xl::Txloper* name, double value) {
    Tdlloutputlist& dl = *dlloutputlist;
    const bool lastiteration = dl.curit + 1 == controlrec.itcount;
    if (family.storewhen == Tstorewhen::lastbeforenamecheck && !lastiteration) return value;
    Tfunclist& list = dl.*family.list;
    std::int32_t& cursor = dl.*family.cursor;
    if (!findsite(dl, name, list, cursor)) return family.nanwhenunregistered ? NaN : value;
    if (family.storewhen == Tstorewhen::lastafternamecheck && !lastiteration) return value;
    auto& values = list[static_cast<std::size_t>(cursor)]->fvalues;
    const std::int32_t slot = family.perrun ? dl.currun : dl.curit;
    if (slot >= 0 && static_cast<std::size_t>(slot) < values.size()) values[static_cast<std::size_t>(slot)] = value;
    return value;
}

template <class Call>
double guarded(const char* prefix, std::int32_t Tdlloutputlist::*cursor, std::int32_t Tdlloutputlist::*max,
               double value, Call call) {
    Tdlloutputlist* dl = dlloutputlist;
    if (dl == nullptr) return value;
    double result = 0;
    try {
        result = call(*dl);
    } catch (const std::exception& e) {
        platform::messageBox(std::string(prefix) + e.what(), "Quorix", platform::MB_OK | platform::MB_ICONINFORMATION);
        result = 0;
    } catch (...) {
        platform::messageBox(std::string(prefix) + "unknown exception", "Quorix",
                             platform::MB_OK | platform::MB_ICONINFORMATION);
        result = 0;
    }
    Tdlloutputlist::incfuncnum(dl->*cursor, dl->*max);
    return result;
}

}  // namespace

double OutputStatfunc(xl::Txloper*, double value) { return value; }
double OutputCountfunc(xl::Txloper* name, double value) { return countform(outputfamily, name, value); }
double OutputRunfunc(xl::Txloper* name, double value) { return runform(outputfamily, name, value); }
double MRunOutputStatfunc(xl::Txloper*, double value) { return value; }
double MRunOutputCountfunc(xl::Txloper* name, double value) { return countform(runoutputfamily, name, value); }
double MRunOutputRunfunc(xl::Txloper* name, double value) { return runform(runoutputfamily, name, value); }
double SensinputStatfunc(xl::Txloper*, double value) { return value; }
double SensinputCountfunc(xl::Txloper* name, double value) { return countform(sensfamily, name, value); }
double SensinputRunfunc(xl::Txloper* name, double value) { return runform(sensfamily, name, value); }
double SensRuninputStatfunc(xl::Txloper*, double value) { return value; }
double SensRuninputCountfunc(xl::Txloper* name, double value) { return countform(runsensfamily, name, value); }
double SensRuninputRunfunc(xl::Txloper* name, double value) { return runform(runsensfamily, name, value); }

void installoutputforms(Tdlloutputlist& list, Tformmode mode) {
    switch (mode) {
    case Tformmode::idle:
        list.Output = &OutputStatfunc;
        list.MRunOutput = &MRunOutputStatfunc;
        list.Sensinput = &SensinputStatfunc;
        list.SensRuninput = &SensRuninputStatfunc;
        break;
    case Tformmode::counting:
        list.Output = &OutputCountfunc;
        list.MRunOutput = &MRunOutputCountfunc;
        list.Sensinput = &SensinputCountfunc;
        list.SensRuninput = &SensRuninputCountfunc;
        break;
    case Tformmode::running:
        list.Output = &OutputRunfunc;
        list.MRunOutput = &MRunOutputRunfunc;
        list.Sensinput = &SensinputRunfunc;
        list.SensRuninput = &SensRuninputRunfunc;
        break;
    }
}

}  // namespace quorix::engine

using quorix::engine::Tdlloutputlist;

extern "C" {

double QxOutput(quorix::platform::xl::Txloper* name, double value) {
    return quorix::engine::guarded("Output function error: ", &Tdlloutputlist::outfuncnum,
                                   &Tdlloutputlist::outfuncmax, value,
                                   [&](Tdlloutputlist& dl) { return dl.Output(name, value); });
}

double QxRunOutput(quorix::platform::xl::Txloper* name, double value) {
    return quorix::engine::guarded("RunOutput function error: ", &Tdlloutputlist::runoutfuncnum,
                                   &Tdlloutputlist::runoutfuncmax, value,
                                   [&](Tdlloutputlist& dl) { return dl.MRunOutput(name, value); });
}

double QxSensInput(quorix::platform::xl::Txloper* name, double value) {
    return quorix::engine::guarded("Sensinput function error: ", &Tdlloutputlist::sensfuncnum,
                                   &Tdlloutputlist::sensfuncmax, value,
                                   [&](Tdlloutputlist& dl) { return dl.Sensinput(name, value); });
}

double QxRunSensInput(quorix::platform::xl::Txloper* name, double value) {
    return quorix::engine::guarded("RunSensinput function error: ", &Tdlloutputlist::sensrunfuncnum,
                                   &Tdlloutputlist::sensrunfuncmax, value,
                                   [&](Tdlloutputlist& dl) { return dl.SensRuninput(name, value); });
}

}  // extern "C"
