#include "addin/engine/controlfuncs.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "addin/engine/blockrun.h"
#include "addin/engine/controlguard.h"
#include "addin/engine/dlloutputlist.h"
#include "addin/engine/globals.h"
#include "addin/engine/handlers.h"
#include "addin/engine/simfiles.h"
#include "addin/engine/stores.h"
#include "addin/host/dualiface12.h"
#include "addin/random/rangen.h"
#include "platform/messagesink.h"

namespace quorix::engine {

constinit Tswitchhook switchhook = nullptr;

void setmessage(unsigned char* msg, std::string_view text) {
    if (msg == nullptr) return;
    const std::size_t n = std::min(text.size(), kMessageCapacity);
    msg[0] = static_cast<unsigned char>(n);
    std::memcpy(msg + 1, text.data(), n);
}

std::string_view messagetext(const unsigned char* msg) {
    if (msg == nullptr) return {};
    return {reinterpret_cast<const char*>(msg + 1), msg[0]};
}

void readcontrolrec() {
    if (controlmap != nullptr) controlmap->ReadRec(controlrec);
}

void writecontrolrec() {
    if (controlmap != nullptr) controlmap->WriteRec(controlrec);
}

namespace {

Tdlloutputlist& simulation() {
    if (dlloutputlist == nullptr) throw std::runtime_error("the add-in is not open");
    return *dlloutputlist;
}

template <class Map>
void createfile(std::unique_ptr<Map>& map, const std::string& path) {
    if (map) return;
    map = std::make_unique<Map>(path, shared::TFileStream::fmCreate);
    map->Seek(0, shared::soFromBeginning);
}

}  // namespace

}  // namespace quorix::engine

using namespace quorix::engine;

extern "C" {

std::int16_t QxSwitch(unsigned char* msg) {
    return guardedcontrol(msg, "Switch function error: ", "QxSwitch", [] {
        Tdlloutputlist& dl = simulation();
        readcontrolrec();
        Tformmode mode = Tformmode::idle;
        if (controlrec.counting) {
            controlrec.innum = 0;
            mode = Tformmode::counting;
            dl.statisticfunc = &Tdlloutputlist::statisticCountfunc;
        } else if (controlrec.simrunning) {
            mode = Tformmode::running;
            dl.statisticfunc = &Tdlloutputlist::statisticRunfunc;
        } else {
            dl.statisticfunc = &Tdlloutputlist::statisticStatfunc;
        }
        installoutputforms(dl, mode);
        installstoreforms(dl, mode);
        installrandomhandlers(dl, randommodefor(controlrec, dl.macroexecbool));
        if (switchhook != nullptr) switchhook(mode);
    });
}

std::int16_t QxCreatemaps(unsigned char* msg) {
    return guardedcontrol(msg, "Createmaps function error: ", "QxCreatemaps", [] {
        readcontrolrec();
        createfile(resultmap, controlrec.resfile);
        createfile(runresultmap, controlrec.runresfile);
        createfile(sensmap, controlrec.sensfile);
        createfile(runsensmap, controlrec.runsensfile);
        createfile(inputmap, controlrec.inputfile);
        if (controlrec.checkerrors && !errormap) {
            createfile(errormap, controlrec.errorfile);
            errorlist.Clear();
        }
    });
}

std::int16_t QxFreemaps(unsigned char* msg) {
    return guardedcontrol(msg, "Freemaps function error: ", "QxFreemaps", [] {
        // Each file on its own: one that failed to open must not keep the
        // others open into the next simulation.
        resultmap.reset();
        runresultmap.reset();
        sensmap.reset();
        runsensmap.reset();
        inputmap.reset();
        errormap.reset();
        detsensmap.reset();
    });
}

std::int16_t QxResetdll(unsigned char* msg) {
    return guardedcontrol(msg, "Resetdll function error: ", "QxResetdll", [] {
        readcontrolrec();
        simulation().reset();
        if (quorix::random::rangenkind() != controlrec.rngindex) quorix::random::resetrng(controlrec.rngindex);
    });
}

std::int16_t QxWriteres(unsigned char* msg) {
    return guardedcontrol(msg, "Writeres function error: ", "QxWriteres", [] {
        Tdlloutputlist& dl = simulation();
        if (resultmap) dl.writeoutputs();
        if (inputmap) dl.writeinputs();
        if (sensmap) dl.writesensinputs();
        if (errormap) errormap->WriteErnum(errorlist);
    });
}

std::int16_t QxWriterunsens(unsigned char* msg) {
    return guardedcontrol(msg, "Writerunsens function error: ", "QxWriterunsens", [] {
        Tdlloutputlist& dl = simulation();
        if (runresultmap) dl.writerunoutputs();
        if (runsensmap) dl.writerunsensinputs();
    });
}

std::int32_t QxReadSetItno() {
    setitno = -1;
    if (quorix::addin::host::dualiface != nullptr)
        quorix::addin::host::dualiface->ExcelCalculate(quorix::platform::xl::xlcCalculateNow);
    return setitno;
}

std::int32_t QxSetItno(std::int32_t its) {
    const std::int32_t v = its < 2 ? -1 : its;
    setitno = v;
    return v;
}

double QxIteration() {
    if (controlrec.simrunning && dlloutputlist != nullptr) return dlloutputlist->curit + 1.0 + blockiterationoffset();
    return 1;
}

double QxRunno() {
    if (controlrec.simrunning && dlloutputlist != nullptr) return dlloutputlist->currun + 1.0 + blockrunoffset();
    return 1;
}

std::int16_t QxRunning() { return controlrec.simrunning ? 1 : 0; }

}  // extern "C"
