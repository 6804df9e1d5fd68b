// Loads arbitrary text as a store file and builds the local-processing image of every master
// it holds: each RF reader master's with the RF builder, each ESPA interface's with the ESPA
// builder, as the program picks them. A build may refuse; an
// image a builder writes must be one the import takes: the file it saved, read back, passes
// the import's check of its layout; and it must hold what the store holds: each rule and action
// written, read from the image's bytes here (image_decode.h), holds the stored values of one of
// the master's records whole, and so does each entry of the other tables (a badge's id and
// expiry, a device's id and LF id, an input's device and number, a pager's number, a group
// member's device and groups), so a value that does not fit is refused, never written cut. No
// store may crash, overrun or hang a build.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "fuzz_folder.h"
#include "image/espalocalprocdb.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "image_decode.h"
#include "memory_file.h"

namespace FuzzImage {
namespace {

// Every written entry holds the values of some record (or pair) of the list.
template <class Records, class Entry, class HoldsFn>
bool EachHeld(const Records& records, const std::vector<Entry>& written, HoldsFn holds) {
    return std::all_of(written.begin(), written.end(), [&](const Entry& entry) {
        return std::any_of(records.begin(), records.end(),
                           [&](const auto& record) { return holds(record, entry); });
    });
}

// Whether the badge entry holds the record's id and expiry: an RF entry names the expiry slot
// that holds its time (or none), an ESPA image holds its time somewhere in its expiry table.
bool HoldsBadge(CCache& store, const uint8_t* image, Kind kind, uint32_t record, const Badge& b) {
    if (!HoldsHex(store, record, "Neuron", b.id, kIdBits)) return false;
    std::string text;
    store.GetStdString(record, "Expiry", text);
    int64_t seconds = kNoExpiry;
    if (!text.empty() && !StoredNumber(text, seconds)) return true;
    const uint32_t packed = PackedLocal(seconds);
    const size_t expiries = OffsetsOf(kind).expiries;
    if (kind == Kind::RfReader)
        return seconds == kNoExpiry ? b.expirySlot == kNoExpiry
                                    : b.expirySlot < kExpirySlots &&
                                          At<uint32_t>(image, expiries + 8 * b.expirySlot) == packed;
    for (uint32_t slot = 0; seconds != kNoExpiry && slot < kExpirySlots; ++slot)
        if (At<uint32_t>(image, expiries + 8 * slot) == packed) return true;
    return seconds == kNoExpiry;
}

// The devices an entry may stand for: every device record, every RF reader master and master
// with its slaves, every LF unit.
CDWordArray DeviceRecords(CCache& store, uint32_t master) {
    CDWordArray out{master}, masters;
    store.GetDeviceIds(out);
    store.GetIdsOfType(Ravik2::RecordType::Lf, out);
    store.GetIdsOfType(Ravik2::RecordType::RfReader, masters);
    store.GetMasters(masters);
    for (const uint32_t m : masters) {
        out.push_back(m);
        store.GetSlaves(m, out);
    }
    return out;
}

// A device entry holds the record's device id (0 for the master itself and an LF unit) and its
// LF id (an LF unit's "Neuron", an LF master's or slave's "LFId", else 0).
bool HoldsDevice(CCache& store, uint32_t master, uint32_t record, const Device& d) {
    const bool lfUnit = IsType(store, record, Ravik2::RecordType::Lf);
    if (d.id == 0 ? record != master && !lfUnit : lfUnit || !HoldsHex(store, record, "Neuron", d.id, kIdBits))
        return false;
    if (lfUnit) return HoldsHex(store, record, "Neuron", d.lfId, kLfIdBits);
    if (IsType(store, record, Ravik2::RecordType::LfMaster) ||
        IsType(store, record, Ravik2::RecordType::LfSlave))
        return HoldsHex(store, record, "LFId", d.lfId, kLfIdBits);
    return d.lfId == 0;
}

using InputPair = std::pair<uint32_t, uint32_t>;  // device record, input number

// The (device, input) pairs the master's rules name.
std::vector<InputPair> InputPairs(CCache& store, const CDWordArray& rules) {
    std::vector<InputPair> out;
    for (const uint32_t rule : rules) {
        CDWordArray list;
        store.GetIdList(rule, "InputDevices", list);
        for (size_t i = 0; i + 1 < list.size(); i += 2) out.emplace_back(list[i], list[i + 1]);
    }
    return out;
}

// An input holds the pair's number and its device's id in the bits the field takes (0 for the
// master itself and for any device, named as device 0).
bool HoldsInput(CCache& store, uint32_t master, uint64_t bits, const InputPair& p, const Input& in) {
    if (in.number != p.second) return false;
    if (in.id == 0 && (p.first == master || p.first == 0)) return true;
    return p.first != 0 && HoldsHex(store, p.first, "Neuron", in.id, bits);
}

// Whether the number is the pager's stored "Neuron", a decimal number that may keep leading
// zeros (the store pads it to 12 digits); another text is not compared.
bool HoldsPagerNumber(CCache& store, uint32_t pager, uint32_t written) {
    std::string text;
    store.GetStdString(pager, "Neuron", text);
    const size_t first = text.find_first_not_of('0');
    if (text.find_first_not_of("0123456789") != std::string::npos) return true;
    if (first == std::string::npos) return written == 0;
    return text.size() - first <= 19 && std::stoull(text.substr(first)) == written;
}

// A member holds the record's device id (0 for the master itself) and the mask of the
// master's device groups, by their place in its list, that hold the record.
bool HoldsMember(CCache& store, uint32_t master, const CDWordArray& groups, uint32_t record,
                 const Member& m) {
    if (m.id == 0 ? record != master : !HoldsHex(store, record, "Neuron", m.id, kIdBits)) return false;
    uint32_t mask = 0;
    for (size_t n = 0; n < groups.size() && n < 32; ++n)
        if (store.IsInGroup(groups[n], record)) mask |= 1u << n;
    return mask == m.groups;
}

// Whether the tables written in an order of their own hold stored values: badges with their
// expiry, devices with their LF ids, inputs (both tables), pagers and group members.
bool HoldsTables(CCache& store, uint32_t master, const uint8_t* image, Kind kind, const CDWordArray& rules) {
    CDWordArray badges, pagers, groups;
    store.GetIdsOfType(Ravik2::RecordType::Badge, badges);
    store.GetIdsOfType(Ravik2::RecordType::Pager, pagers);
    store.GetGroupDevices(master, groups);
    const CDWordArray devices = DeviceRecords(store, master);
    std::vector<Device> deviceEntries, inputEntries;
    for (const Device& d : Devices(image, kind)) (d.inputEntry ? inputEntries : deviceEntries).push_back(d);
    std::vector<Input> entryInputs;
    for (const Device& d : inputEntries) entryInputs.push_back({d.id, d.input});
    const std::vector<InputPair> inputs = InputPairs(store, rules);
    // An RF image names an input's device by its id, an ESPA image by its key.
    const uint64_t inputBits = kind == Kind::RfReader ? kIdBits : kKeyBits;
    const auto holdsInput = [&](const InputPair& p, const Input& in) {
        return HoldsInput(store, master, inputBits, p, in);
    };
    return EachHeld(badges, Badges(image, kind),
                    [&](uint32_t r, const Badge& b) { return HoldsBadge(store, image, kind, r, b); }) &&
           EachHeld(devices, deviceEntries,
                    [&](uint32_t r, const Device& d) { return HoldsDevice(store, master, r, d); }) &&
           EachHeld(inputs, Inputs(image, kind), holdsInput) && EachHeld(inputs, entryInputs, holdsInput) &&
           EachHeld(pagers, Pagers(image, kind),
                    [&](uint32_t r, uint32_t number) { return HoldsPagerNumber(store, r, number); }) &&
           EachHeld(devices, Members(image, kind),
                    [&](uint32_t r, const Member& m) { return HoldsMember(store, master, groups, r, m); });
}

}  // namespace
}  // namespace FuzzImage

namespace {

using namespace Ravik2;

// The holiday year is fixed, so a run's result does not depend on the day it runs.
constexpr int kHolidayYear = 2024;

// Reads the saved image into block; false when the file does not hold exactly one image.
template <class Image>
bool ReadBack(const std::string& path, Image& block) {
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&block), sizeof block)) return false;
    return file.peek() == std::char_traits<char>::eof();
}

// Builds the master's image with one builder; a written image that the import's check refuses
// (or that is not on disk as written) ends the run.
template <class Builder, class Image>
void Build(CCache& cache, uint32_t master, Image& block, std::string (*check)(const Image&),
           FuzzImage::Kind kind) {
    Builder builder(cache);
    builder.SetImageFolder(ProcessFolder("build-image"));
    builder.SetHolidayYear(kHolidayYear);
    std::string error;
    const std::string path = builder.BuildImage(master, error);
    if (path.empty()) {
        if (error.empty()) FailRun();  // a refusal always says why
        return;
    }
    if (!ReadBack(path, block)) FailRun();
    if (!check(block).empty()) FailRun();
    const auto* image = reinterpret_cast<const uint8_t*>(&block);
    CDWordArray rules;
    cache.GetTriggers(master, rules);
    if (!FuzzImage::HoldsStore(cache, master, image, kind) ||
        !FuzzImage::HoldsTables(cache, master, image, kind, rules))
        FailRun();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The image blocks live across runs (each read-back fills them whole).
    static const auto rfBlock = std::make_unique<LPImage>();
    static const auto espaBlock = std::make_unique<EspaLPImage>();
    CCache cache;
    if (!cache.Load(MemoryFile(data, size))) return 0;
    CDWordArray masters;
    cache.GetIdsOfType(RecordType::RfReader, masters);
    for (const uint32_t master : masters)
        Build<CLocalProcDB>(cache, master, *rfBlock, &CheckRFImage, FuzzImage::Kind::RfReader);
    masters.clear();
    cache.GetIdsOfType(RecordType::Espa, masters);
    for (const uint32_t master : masters)
        Build<CEspaLocalProcDB>(cache, master, *espaBlock, &CheckEspaImage, FuzzImage::Kind::Espa);
    return 0;
}
