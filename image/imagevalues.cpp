#include "image/imagevalues.h"

#include <strings.h>

#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "image/imagetext.h"

namespace Ravik2::ImageBuild {

namespace {

// The words a refusal names a record of a type by.
std::string KindOf(CCache& cache, uint32_t record) {
    const std::string type = ProgramId(cache, record);
    if (type == RecordType::Pager) return "pager";
    if (type == RecordType::Group) return "group";
    if (cache.IsDeviceType(type)) return "device";
    return type.empty() ? "record" : type;
}

bool IsBadgeGroup(CCache& cache, uint32_t record) {
    return cache.IsProgramId(record, RecordType::Group) &&
           Text(cache, record, Key::MembersPID) == RecordType::Badge;
}

bool IsType(const std::string& type, const char* name) {
    return strcasecmp(type.c_str(), name) == 0;
}

// The verdict of a stored hexadecimal id that the store keeps with leading zeros (a "Neuron" is
// padded to 12 digits): its declaration reads it without them.
FieldVerdict CheckPaddedId(CCache& cache, uint32_t record, const char* key) {
    const FieldDecl* decl = FindFieldDecl(ProgramId(cache, record), key);
    if (decl == nullptr) return CheckStoredField(cache, record, key);
    return CheckField(*decl, Name(cache, record), StripLeadingZeros(Text(cache, record, key), true));
}

std::string Refused(const FieldVerdict& verdict) {
    return verdict ? std::string() : FormatResourceString(IDS_BAD_STORED_VALUE, {verdict.reason});
}

}  // namespace

std::string ReadImageField(CCache& cache, uint32_t record, const char* key, uint64_t& value) {
    const FieldVerdict verdict = CheckStoredField(cache, record, key);
    value = verdict.value;
    return Refused(verdict);
}

std::string ReadImageField(CCache& cache, uint32_t record, const char* key, uint32_t& value) {
    uint64_t read = 0;
    std::string refusal = ReadImageField(cache, record, key, read);
    // Every declaration of a field read here keeps its value within 32 bits.
    value = static_cast<uint32_t>(read);
    return refusal;
}

std::string LfRuleRefusal(CCache& cache, uint32_t rule, uint32_t device) {
    const std::string type = ProgramId(cache, device);
    FieldVerdict verdict;
    if (IsType(type, RecordType::LfMaster))
        verdict = CheckPaddedId(cache, device, Key::LFId);
    else if (IsType(type, RecordType::Lf))
        verdict = CheckPaddedId(cache, device, Key::Neuron);
    else
        verdict.reason = Name(cache, device) + ": a " + type + " has no LF id.";
    if (verdict) return {};
    return FormatResourceString(IDS_BAD_LF_RULE_ID, {Name(cache, rule), Name(cache, device), verdict.reason});
}

std::string DeviceEntryRefusal(CCache& cache, uint32_t device) {
    const std::string type = ProgramId(cache, device);
    // A standalone LF unit's "Neuron" is its LF id, which the LF rule that enters it checks.
    if (!IsType(type, RecordType::Lf) && !StripLeadingZeros(Neuron(cache, device)).empty())
        if (std::string refusal = Refused(CheckStoredField(cache, device, Key::Neuron)); !refusal.empty())
            return refusal;
    const bool lfMaster = IsType(type, RecordType::LfMaster);
    if (!lfMaster && !IsType(type, RecordType::LfSlave)) return {};
    if (lfMaster)
        if (std::string refusal = Refused(CheckStoredField(cache, device, Key::Wiegand)); !refusal.empty())
            return refusal;
    // 0 (or none): the unit has not told its id yet, and the entry says so.
    if (StripLeadingZeros(Text(cache, device, Key::LFId)).empty()) return {};
    return Refused(CheckPaddedId(cache, device, Key::LFId));
}

std::string TimeFrameFieldsFault(CCache& cache, uint32_t zone) {
    for (const char* key : kTimeFrameImageFields)
        if (FieldVerdict verdict = CheckStoredField(cache, zone, key); !verdict) return verdict.reason;
    return {};
}

std::string BadgeIdRefusal(CCache& cache, uint32_t badge) {
    if (StripLeadingZeros(Neuron(cache, badge)).empty()) return {};
    return Refused(CheckStoredField(cache, badge, Key::Neuron));
}

std::string ObjectsRefusal(CCache& cache, uint32_t rule) {
    const CDWordArray objects = Ids(cache, rule, Key::Objects);
    const auto refuse = [&](uint32_t object) {
        return FormatResourceString(IDS_OBJECT_NOT_BADGE,
                                    {Name(cache, rule), KindOf(cache, object), Name(cache, object)});
    };
    for (uint32_t object : objects) {
        if (!cache.Exists(object)) continue;  // a deleted record names nothing
        if (!cache.IsProgramId(object, RecordType::Badge) && !IsBadgeGroup(cache, object))
            return refuse(object);
    }
    CDWordArray expanded;
    cache.ExpandGroups(objects, expanded);
    for (uint32_t member : expanded)
        if (cache.Exists(member) && !cache.IsProgramId(member, RecordType::Badge)) return refuse(member);
    return {};
}

std::string HolidayRefusal(CCache& cache, uint32_t holiday) {
    // A holiday without dates marks no day.
    if (Text(cache, holiday, Key::Date).empty()) return {};
    std::string refusal = Refused(CheckStoredField(cache, holiday, Key::Date));
    if (refusal.empty()) refusal = Refused(CheckStoredField(cache, holiday, Key::Calendar));
    return refusal;
}

}  // namespace Ravik2::ImageBuild
