#include "rules/rulechoices.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <unordered_set>

#include "core/cache.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/texts.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "rules/rulestext.h"

namespace Rules {

namespace {

using namespace Ravik2::RecordType;

// What the Device column offers for one RF-reader master: the master itself and its slaves of
// the listed types (every slave when allSlaves).
struct MasterCandidates {
    bool master = false;
    bool allSlaves = false;
    std::vector<const char*> slaveTypes;
};

MasterCandidates CandidatesOf(int event, int data) {
    switch (event) {
        case 1:
            return {true, false, {RfSlave, IrReader, Rdu}};
        case 2:
        case 4:
            return {true, false, {RfSlave, IrReader}};
        case kEventLf:
            return {false, false, {LfMaster}};
        case kEventProximity:
            return {false, false, {Proximity, WiegandIf}};
        case 6:
            return {true, false, {RfSlave, IrReader, Proximity}};
        case kEventTrouble:
            if (data == 8) return {true, false, {}};
            if (data == 1 || data == 2)
                return {true, false, {RfSlave, IrReader, LfMaster, LfSlave, Rdu, IoUnit}};
            if (data == 3 || data == 4 || data == 254 || data == 255) return {true, true, {}};
            if (data == 5 || data == 6) return {false, true, {}};
            if (data == 11 || data == 12) return {true, false, {RfSlave}};
            return {};
        default:
            return {};
    }
}

void AppendNamed(CCache& store, uint32_t id, std::vector<DeviceChoice>& out) {
    DeviceChoice choice;
    choice.id = id;
    store.GetRecordName(choice.name, id);
    out.push_back(std::move(choice));
}

void AppendForMaster(CCache& store, uint32_t master, const MasterCandidates& wanted,
                     std::vector<DeviceChoice>& out) {
    if (wanted.master) AppendNamed(store, master, out);
    if (!wanted.allSlaves && wanted.slaveTypes.empty()) return;
    CDWordArray slaves;
    store.GetSlaves(master, slaves);
    for (uint32_t slave : slaves) {
        if (!wanted.allSlaves) {
            std::string type;
            store.GetProgramId(type, slave);
            const auto& types = wanted.slaveTypes;
            if (std::none_of(types.begin(), types.end(), [&](const char* t) { return type == t; })) continue;
        }
        AppendNamed(store, slave, out);
    }
}

void AppendCandidates(CCache& store, TableKind kind, uint32_t master, int event, int data,
                      std::vector<DeviceChoice>& out) {
    if (master == 0) return;
    const MasterCandidates wanted = CandidatesOf(event, data);
    if (kind == TableKind::Rf) {
        AppendForMaster(store, master, wanted, out);
    } else {
        CDWordArray readers;
        store.GetIdsOfType(RfReader, readers);
        for (uint32_t reader : readers)
            if (reader != 0) AppendForMaster(store, reader, wanted, out);
    }
    if (event == kEventLf) {
        CDWordArray lfDevices;
        store.GetIdsOfType(Lf, lfDevices);
        for (uint32_t id : lfDevices) AppendNamed(store, id, out);
    }
}

}  // namespace

int CodeOf(const std::string& text) {
    if (text.empty()) return kEventNone;
    return Ravik2::AtoI32(text.c_str());
}

std::string EventName(TableKind kind, int event) {
    return kind == TableKind::Espa ? CEspaLocalProcDB::GetEventName(event) : Ravik2::GetEventName(event);
}

std::string EventDataName(TableKind kind, int event, int value) {
    return kind == TableKind::Espa ? CEspaLocalProcDB::GetEventDataName(event, value)
                                   : Ravik2::GetEventDataName(event, value);
}

std::vector<int> EventDataValues(TableKind kind, int event) {
    std::vector<std::string> texts;
    if (kind == TableKind::Espa)
        CEspaLocalProcDB::GetEventDataValues(event, texts);
    else
        Ravik2::GetEventDataValues(event, texts);
    std::vector<int> values;
    for (const std::string& text : texts) values.push_back(std::atoi(text.c_str()));
    return values;
}

const std::vector<int>& EventChoices() {
    static const std::vector<int> codes{1, 2, 5, 6, 4, 9, 10, 13, 3, 7, 8, 11, 12};
    return codes;
}

std::vector<int> DataChoices(TableKind kind, int event) {
    if (event == kEventNone || !DataCellApplies(event)) return {};
    return EventDataValues(kind, event);
}

std::vector<DeviceChoice> DeviceChoices(CCache& store, TableKind kind, uint32_t master, int event, int data) {
    std::vector<DeviceChoice> choices;
    if (IsOneOf(event, {9, 10, 11, 12, 13})) return choices;
    if (event != kEventLf && event != kEventInput)
        choices.push_back({GetResourceString(IDS_ANY_DEVICE), kAnyDevice});
    if (event != kEventInput) AppendCandidates(store, kind, master, event, data, choices);
    return choices;
}

std::vector<uint32_t> AllowedDevices(CCache& store, TableKind kind, uint32_t master, int event, int data,
                                     const std::vector<uint32_t>& ids) {
    std::unordered_set<uint32_t> allowed;
    if (event != kEventLf) allowed.insert(kAnyDevice);
    std::vector<DeviceChoice> candidates;
    AppendCandidates(store, kind, master, event, data, candidates);
    for (const DeviceChoice& choice : candidates) allowed.insert(choice.id);
    std::vector<uint32_t> kept;
    for (uint32_t id : ids)
        if (allowed.count(id)) kept.push_back(id);
    return kept;
}

bool DataCellApplies(int event) {
    return !IsOneOf(event, {6, 9, 10, 12, 13});
}

bool DeviceCellApplies(int event, int data) {
    return !IsOneOf(event, {9, 10, 11, 12, 13}) && !(event == kEventTrouble && data == 8);
}

bool TimeFrameCellApplies(int event, int data) {
    return !(event == kEventProximity && data == 2);
}

bool BadgesButtonEnabled(int event, int data, bool admin) {
    if (!admin) return false;
    if (IsOneOf(event, {kEventInput, kEventTrouble, 11, 12})) return false;
    return !(event == kEventProximity && (data == 1 || data == 2));
}

bool TimeFrameButtonEnabled(bool admin) {
    return admin;
}

}  // namespace Rules
