#include "image/imagevalues.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "core/cache.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/utils.h"
#include "image/imagetext.h"
#include "image/import.h"

namespace Ravik2::ImageBuild {

namespace {

std::string WholeNumberUpTo(uint32_t max) {
    return "a whole number from 0 to " + std::to_string(max);
}

// Whether the month and day are a day of some year (29 February included).
bool IsDayOfSomeYear(uint32_t month, uint32_t day) {
    static constexpr uint32_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

// The words a refusal names a record of a type by.
std::string KindOf(CCache& cache, uint32_t record) {
    const std::string type = ProgramId(cache, record);
    if (type == RecordType::Pager) return "pager";
    if (type == RecordType::Group) return "group";
    if (cache.IsDeviceRecord(record)) return "device";
    return type.empty() ? "record" : type;
}

bool IsBadgeGroup(CCache& cache, uint32_t record) {
    return cache.IsProgramId(record, RecordType::Group) &&
           Text(cache, record, Key::MembersPID) == RecordType::Badge;
}

}  // namespace

std::string ValueRefusal(CCache& cache, uint32_t record, const char* kind, const char* what,
                         std::string_view value, const std::string& takes) {
    return FormatResourceString(IDS_BAD_STORED_VALUE, {kind, Name(cache, record), what, value, takes});
}

std::string ReadNumber(CCache& cache, uint32_t record, const char* kind, const NumberField& field,
                       uint32_t& value) {
    value = 0;
    const std::string text = Text(cache, record, field.key);
    if (text.empty()) return {};
    uint64_t read = 0;
    if (ParseDecimal(text, 0, field.max, read, {}) != ParseError::None)
        return ValueRefusal(cache, record, kind, field.what, text, WholeNumberUpTo(field.max));
    value = static_cast<uint32_t>(read);
    return {};
}

bool IsPlainHexId(std::string_view text) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string LfIdFault(std::string_view text) {
    if (text.empty()) return "it has none";
    if (text.size() > 12 || !IsPlainHexId(text)) return "it is not hexadecimal digits alone";
    const uint64_t value = HexToUInt64(std::string(text));
    if (value > 0xFF) return "it does not fit one byte (00 to FF)";
    if (IsReservedLFId(static_cast<uint32_t>(value))) return "a master keeps that id for itself";
    return {};
}

std::string LfRuleRefusal(CCache& cache, uint32_t rule, uint32_t device, const std::string& text) {
    const std::string fault = LfIdFault(text);
    if (fault.empty()) return {};
    return FormatResourceString(IDS_BAD_LF_RULE_ID, {Name(cache, rule), Name(cache, device), text, fault});
}

std::string LfEntryRefusal(CCache& cache, uint32_t device, const std::string& text) {
    if (text.empty()) return {};
    const std::string fault = LfIdFault(text);
    if (fault.empty()) return {};
    return FormatResourceString(IDS_BAD_LF_ENTRY_ID, {Name(cache, device), text, fault});
}

std::string DeviceEntryRefusal(CCache& cache, uint32_t device) {
    const std::string type = ProgramId(cache, device);
    if (strcasecmp(type.c_str(), RecordType::LfSlave) != 0 &&
        strcasecmp(type.c_str(), RecordType::LfMaster) != 0)
        return {};
    return LfEntryRefusal(cache, device, Text(cache, device, Key::LFId));
}

std::string ObjectsRefusal(CCache& cache, uint32_t rule) {
    const CDWordArray objects = Ids(cache, rule, Key::Objects);
    CDWordArray expanded;
    for (uint32_t object : objects) {
        if (!cache.Exists(object)) continue;  // a deleted record names nothing
        if (!cache.IsProgramId(object, RecordType::Badge) && !IsBadgeGroup(cache, object))
            return FormatResourceString(IDS_OBJECT_NOT_BADGE,
                                        {Name(cache, rule), KindOf(cache, object), Name(cache, object)});
    }
    cache.ExpandGroups(objects, expanded);
    for (uint32_t member : expanded)
        if (cache.Exists(member) && !cache.IsProgramId(member, RecordType::Badge))
            return FormatResourceString(IDS_OBJECT_NOT_BADGE,
                                        {Name(cache, rule), KindOf(cache, member), Name(cache, member)});
    return {};
}

std::string HolidayRefusal(CCache& cache, uint32_t holiday) {
    const CDWordArray date = Ids(cache, holiday, Key::Date);
    const std::string dateText = Text(cache, holiday, Key::Date);
    if (!date.empty() &&
        (date.size() != 4 || !IsDayOfSomeYear(date[0], date[1]) || !IsDayOfSomeYear(date[2], date[3])))
        return ValueRefusal(cache, holiday, "holiday", "date", dateText,
                            "a start month and day and an end month and day of a year");
    const std::string calendar = Text(cache, holiday, Key::Calendar);
    uint64_t types = 0;
    if (!calendar.empty() && ParseDecimal(calendar, 0, 0x0F, types, {}) != ParseError::None)
        return ValueRefusal(cache, holiday, "holiday", "holiday types", calendar,
                            "a mask of the four holiday types, " + WholeNumberUpTo(0x0F));
    return {};
}

}  // namespace Ravik2::ImageBuild
