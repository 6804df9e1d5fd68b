/*
 * Checks the text of a record's field against a table of declarations before the value is used.
 * CheckStoredField reads the record's name, type and text from the store, FindFieldDecl picks the
 * row by record set and key, and CheckField passes the text to the check for the row's kind. Each
 * check ends in Accept, with the number read or 0, or in Refuse, which builds the message from a
 * string table text. The table is constant, so a new field needs a row here before it can pass.
 */
#include "core/fielddecl.h"

#include <cstdio>

#include "core/cache.h"
#include "core/cp1252.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Ravik2 {
namespace {

namespace Type = RecordType;

// The texts of the refusals (ids of the string table).
constexpr int IDS_FIELD_NOT_NUMBER = 64260;
constexpr int IDS_FIELD_NOT_HEX = 64261;
constexpr int IDS_FIELD_NOT_ADDRESS = 64262;
constexpr int IDS_FIELD_BROADCAST = 64263;
constexpr int IDS_FIELD_NETWORK = 64264;
constexpr int IDS_FIELD_ZERO_ADDRESS = 64265;
constexpr int IDS_FIELD_NOT_MASK = 64266;
constexpr int IDS_FIELD_TOO_LONG = 64267;
constexpr int IDS_FIELD_UNSHOWABLE = 64268;
constexpr int IDS_FIELD_TOO_MANY_LINES = 64269;
constexpr int IDS_FIELD_RESERVED_LF_ID = 64270;
constexpr int IDS_FIELD_NOT_DATES = 64271;
constexpr int IDS_FIELD_UNDECLARED = 64272;
constexpr int IDS_FIELD_ANY_DEVICE = 64274;
// The labels that exist for some fields.
constexpr int IDS_LABEL_RSSI = 206;
constexpr int IDS_LABEL_IP = 64051;
constexpr int IDS_LABEL_SUBNET = 64052;
constexpr int IDS_LABEL_GATEWAY = 64053;
constexpr int IDS_LABEL_EVENT_IP = 64054;
constexpr int IDS_LABEL_EVENT_PORT = 64055;

constexpr uint64_t kU8 = 0xFF, kU16 = 0xFFFF, kU32 = 0xFFFFFFFF;
// 24 * 3600 - 1: times of day count from 0, so 86400 is already out of range.
constexpr uint64_t kLastSecondOfDay = 86399;
// In the table, E0 accepts an empty text as 0, while ER sends it on to the check of its kind.
constexpr auto E0 = WhenEmpty::Zero;
constexpr auto ER = WhenEmpty::Refused;
using K = FieldKind;

// Readers and the display send what their lists offer (buzzer styles 0-3, two sensitivities);
// addresses and ports are the master's; image fields have the widths of their image slots.
const std::vector<FieldDecl> kDecls = {
    // The device id every request names ("Destination", "SlaveId"): 12 hexadecimal digits.
    {kSetLfStandalone, Key::Neuron, K::LFId, 1, 254, 2, ER, 0, false},
    {kSetDevices, Key::Neuron, K::DeviceId, 1, 0xFFFFFFFFFFFF, 12, ER, 0, false},
    {kSetBadge, Key::Neuron, K::Hex, 1, 0xFFFFFFFFFFFF, 12, ER, 0, false},
    {kSetPager, Key::Neuron, K::PagerNumber, 0, 999999999999, 12, ER, 0, false},
    {kSetBadge, Key::Expiry, K::Decimal, 0, kU32, 0, E0, 0, false},
    // Reader parameters.
    {kSetReaders, Key::RSSIThreshold, K::Decimal, 0, kU8, 0, E0, IDS_LABEL_RSSI, false},
    {kSetReaders, Key::MaxNoise, K::Decimal, 0, kU8, 0, E0, 0, false},
    {kSetReaders, Key::EventsOnly, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetReaders | kSetRdu, Key::BuzzerStyle, K::Decimal, 0, 3, 0, E0, 0, false},
    {kSetReaders, Key::Sensitivity, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetProximity, Key::Shabbat, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetProximity, Key::LongRead, K::Decimal, 0, 9, 0, E0, 0, false},
    {kSetProximity | kSetLfMaster, Key::WigandBitLength, K::Decimal, 0, 64, 0, E0, 0, false},
    {kSetProximity | kSetLfMaster, Key::FacilityCode, K::Hex, 0, kU8, 2, E0, 0, false},
    {kSetLfMaster | kSetLfSlave, Key::LFId, K::LFId, 1, 254, 2, ER, 0, false},
    // The display's start-up text: four lines of 20 characters.
    {kSetRdu, Key::StartupText, K::DisplayLines, 4, 20, 0, E0, 0, false},
    // A master's address settings and its event server.
    {kSetMasters, Key::UseDhcp, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetMasters, Key::IpAdress, K::HostAddress, 0, 0, 0, E0, IDS_LABEL_IP, true},
    {kSetMasters, Key::Subnet, K::SubnetMask, 0, 0, 0, E0, IDS_LABEL_SUBNET, false},
    {kSetMasters, Key::ManualGateway, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetMasters, Key::Gateway, K::HostAddress, 0, 0, 0, E0, IDS_LABEL_GATEWAY, true},
    {kSetMasters, Key::EventServer, K::Decimal, 0, 1, 0, E0, 0, false},
    {kSetMasters, Key::EventServerIP, K::HostAddress, 0, 0, 0, ER, IDS_LABEL_EVENT_IP, false},
    {kSetMasters, Key::EventServerPort, K::Decimal, 1, kU16, 0, ER, IDS_LABEL_EVENT_PORT, false},
    // The port the tool listens on, sent to the masters as their server port.
    {kSetSystem, Key::RXPort, K::Decimal, 1, kU16, 0, E0, 0, false},
    {kSetSystem, Key::RXBPort, K::Decimal, 1, kU16, 0, E0, 0, false},
    // Image fields: rules, actions, time frames, holidays.
    {kSetRule, Key::Event, K::Decimal, 0, kU8, 0, E0, 0, false},
    {kSetRule, Key::EventData, K::Decimal, 0, kU8, 0, E0, 0, false},
    {kSetRule, Key::TimeRequired, K::Decimal, 0, kU16, 0, E0, 0, false},
    {kSetRule, Key::DisplayMsg, K::Text, 0, 20, 0, E0, 0, false},
    {kSetRule, Key::LFId, K::LFId, 1, 254, 2, E0, 0, false},
    {kSetAction, Key::Port, K::Decimal, 0, kU8, 0, E0, 0, false},
    {kSetAction, Key::Action, K::Decimal, 0, kU8, 0, E0, 0, false},
    {kSetAction, Key::Duration, K::Seconds, 0, kU32 / 1000, 0, E0, 0, false},
    {kSetTimeFrame, Key::TimeStart, K::Decimal, 0, kLastSecondOfDay, 0, E0, 0, false},
    {kSetTimeFrame, Key::TimeEnd, K::Decimal, 0, kLastSecondOfDay, 0, E0, 0, false},
    {kSetTimeFrame, Key::Days, K::Decimal, 0, 127, 0, E0, 0, false},
    {kSetTimeFrame, Key::Holidays, K::Decimal, 0, 15, 0, E0, 0, false},
    {kSetHoliday, Key::Calendar, K::Decimal, 0, 15, 0, E0, 0, false},
    {kSetHoliday, Key::Date, K::DateList, 0, 0, 0, ER, 0, false},
    // An LF master's device entry: its type code says whether it reads Wiegand badges.
    {kSetLfMaster, Key::Wiegand, K::Decimal, 0, 1, 0, E0, 0, false},
};

// Falls back to the key when the row has no label or the string table gives an empty text, so a
// refusal still names the field.
std::string Label(const FieldDecl& decl) {
    if (decl.labelId == 0) return decl.key;
    std::string text = GetResourceString(decl.labelId);
    return text.empty() ? std::string(decl.key) : text;
}

// Fills the places marked %s in the message in a fixed order: record, label, shown value, then the
// extras of the kind, such as the limits. A translated text must keep that order. The extras are
// views of temporaries made in the caller's return statement; they live until this call is over,
// so they must not be kept in the verdict.
FieldVerdict Refuse(const FieldDecl& decl, std::string_view record, std::string_view text, int textId,
                    std::initializer_list<std::string_view> more = {}) {
    FieldVerdict verdict;
    const std::string label = Label(decl), shown = ShownValue(text);
    // These are views too, which is why label and shown are named locals that outlast the loop.
    std::vector<std::string_view> values = {record, label, shown};
    values.insert(values.end(), more.begin(), more.end());
    std::string reason = GetResourceString(textId);
    size_t next = 0;
    for (std::string_view value : values) {
        const size_t at = reason.find("%s", next);
        // A message with fewer places than values is fine; the values left over are not shown.
        if (at == std::string::npos) break;
        reason.replace(at, 2, value);
        // The search goes on behind the inserted value, so a %s typed into a record name or a
        // field is not taken for the next place.
        next = at + value.size();
    }
    verdict.reason = reason;
    verdict.textId = textId;
    return verdict;
}

FieldVerdict Accept(uint64_t value) {
    FieldVerdict verdict;
    verdict.ok = true;
    verdict.value = value;
    return verdict;
}

// Upper-case digits without leading zeros: 254 becomes FE, whatever the width of the field.
std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// For the Seconds kind the limits apply to the whole seconds, and the verdict's value holds only
// those: "2.5" gives 2. The fraction is looked at just to make sure that it is a number.
FieldVerdict CheckNumber(const FieldDecl& decl, std::string_view record, std::string_view text) {
    std::string_view whole = text;
    if (decl.kind == FieldKind::Seconds) {
        const size_t point = text.find('.');
        if (point != std::string_view::npos) {
            const std::string_view fraction = text.substr(point + 1);
            uint64_t ignored = 0;
            // A text such as ".5" or "5.x" is kept whole, so that the parse below meets the point
            // and fails; "5." has an empty fraction and passes as 5. Only NotNumber counts against
            // the fraction, since its size does not matter here.
            if (point == 0 || (!fraction.empty() &&
                               ParseDecimal(fraction, 0, UINT64_MAX, ignored, "") == ParseError::NotNumber))
                whole = text;  // refused below as it stands
            else
                whole = text.substr(0, point);
        }
    }
    uint64_t value = 0;
    if (ParseDecimal(whole, decl.min, decl.max, value, "") != ParseError::None)
        return Refuse(decl, record, text, IDS_FIELD_NOT_NUMBER,
                      {std::to_string(decl.min), std::to_string(decl.max)});
    return Accept(value);
}

// The range of the row is tested first, then the ids that lie within the range but may not be
// used. For an LFId, 13 is hexadecimal for 19, which is in the range 1 to 254 but reserved, so it
// is refused with a message of its own.
FieldVerdict CheckHexId(const FieldDecl& decl, std::string_view record, std::string_view text) {
    uint64_t value = 0;
    if (ParseHex(text, static_cast<size_t>(decl.width), decl.min, decl.max, value) != ParseError::None)
        return Refuse(decl, record, text, IDS_FIELD_NOT_HEX, {HexText(decl.min), HexText(decl.max)});
    if (decl.kind == FieldKind::LFId && IsReservedLFId(value))
        return Refuse(decl, record, text, IDS_FIELD_RESERVED_LF_ID);
    // Only the low four bytes are compared, so 1234FFFFFFFF is refused as well as twelve F digits,
    // although both are within the range of the row.
    if (decl.kind == FieldKind::DeviceId && (value & 0xFFFFFFFF) == 0xFFFFFFFF)
        return Refuse(decl, record, text, IDS_FIELD_ANY_DEVICE);
    return Accept(value);
}

FieldVerdict CheckPagerNumber(const FieldDecl& decl, std::string_view record, std::string_view text) {
    uint64_t value = 0;
    // The length is tested apart from the value because leading zeros do not change the number:
    // thirteen characters that spell 1 are within the limits but longer than the width of 12.
    if (text.size() > static_cast<size_t>(decl.width) ||
        ParseDecimal(text, decl.min, decl.max, value, "") != ParseError::None)
        return Refuse(decl, record, text, IDS_FIELD_NOT_NUMBER,
                      {std::to_string(decl.min), std::to_string(decl.max)});
    return Accept(value);
}

// Serves both address kinds. The mask argument matters only for host addresses, where it tells the
// network and broadcast addresses apart from usable ones; a subnet mask is judged on its own bits
// and returns early.
FieldVerdict CheckAddress(const FieldDecl& decl, std::string_view record, std::string_view text,
                          uint32_t mask) {
    uint32_t value = 0;
    if (ParseIPv4Value(text, value) != ParseError::None)
        return Refuse(decl, record, text, IDS_FIELD_NOT_ADDRESS);
    if (decl.kind == FieldKind::SubnetMask)
        return IsContiguousMask(value) ? Accept(value) : Refuse(decl, record, text, IDS_FIELD_NOT_MASK);
    if (value == 0 && decl.zeroIsNone) return Accept(0);
    // A mask that is not contiguous is replaced by 0, so that a bad mask setting does not decide
    // whether the address is refused.
    switch (CheckHostAddress(value, IsContiguousMask(mask) ? mask : 0)) {
        case HostAddressError::NoAddress:
            return Refuse(decl, record, text, IDS_FIELD_ZERO_ADDRESS);
        case HostAddressError::Broadcast:
            return Refuse(decl, record, text, IDS_FIELD_BROADCAST);
        case HostAddressError::Network:
            return Refuse(decl, record, text, IDS_FIELD_NETWORK);
        default:
            return Accept(value);
    }
}

// Names the offending character in a refusal. The three markup characters are printed as they are;
// others are given by their byte value, so a tab reads \x09.
std::string CharacterText(unsigned char c) {
    char text[48];
    if (c == '<' || c == '>' || c == '&')
        std::snprintf(text, sizeof text, "%c", c);
    else
        std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

// For these kinds max is the longest line and, for DisplayLines, min is the greatest number of
// lines, not a lower limit. Lengths are counted in bytes, which in Windows-1252 are characters.
FieldVerdict CheckText(const FieldDecl& decl, std::string_view record, std::string_view text) {
    size_t lines = 1;
    size_t start = 0;
    while (true) {
        // Only DisplayLines is split at line feeds. In a Text field the line feed stays in the
        // line and is refused as unshowable.
        const size_t end =
            decl.kind == FieldKind::DisplayLines ? text.find('\n', start) : std::string_view::npos;
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (const size_t at = FindUnshowable(line); at != std::string_view::npos)
            return Refuse(decl, record, text, IDS_FIELD_UNSHOWABLE,
                          {CharacterText(static_cast<unsigned char>(line[at]))});
        if (line.size() > decl.max)
            return Refuse(decl, record, text, IDS_FIELD_TOO_LONG, {std::to_string(decl.max)});
        if (end == std::string_view::npos) break;
        // With four lines allowed, the fourth line feed brings the count to 5 and is refused, even
        // when nothing follows it. A text may therefore not end in a line feed after its last
        // permitted line.
        if (++lines > decl.min)
            return Refuse(decl, record, text, IDS_FIELD_TOO_MANY_LINES, {std::to_string(decl.min)});
        start = end + 1;
    }
    return Accept(0);
}

// No year is known, so February 29 passes. The month is tested before it is used as an index;
// reordering the conditions would read outside the array.
bool IsDate(uint64_t month, uint64_t day) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= static_cast<uint64_t>(kDays[month - 1]);
}

// Expects month, day, month, day with single spaces between them: "12 24 1 2" is accepted. The two
// dates are not compared, so the second may come earlier in the year than the first.
FieldVerdict CheckDates(const FieldDecl& decl, std::string_view record, std::string_view text) {
    uint64_t numbers[4] = {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = text.find(' ', start);
        // The first three numbers must be followed by a space and the fourth must not, so three
        // numbers fail in the third round and five in the fourth. The limit of 31 is only a rough
        // one; IsDate does the exact test.
        if ((i < 3) == (end == std::string_view::npos) ||
            ParseDecimal(text.substr(start, end == std::string_view::npos ? end : end - start), 0, 31,
                         numbers[i], "") != ParseError::None)
            return Refuse(decl, record, text, IDS_FIELD_NOT_DATES);
        // After the fourth number end is npos and this wraps to 0, which does no harm because the
        // loop is over.
        start = end + 1;
    }
    if (!IsDate(numbers[0], numbers[1]) || !IsDate(numbers[2], numbers[3]))
        return Refuse(decl, record, text, IDS_FIELD_NOT_DATES);
    return Accept(0);
}

}  // namespace

// Maps a record type to the bit that the table rows are matched with. Several types share a bit
// and so share their rows, as Trigger and EspaTrigger do. A type that is not listed gives 0, which
// FindFieldDecl takes as having no declared fields.
uint32_t RecordSetOf(std::string_view type) {
    static const std::pair<const char*, uint32_t> kSets[] = {
        {Type::System, kSetSystem},
        {Type::Badge, kSetBadge},
        {Type::Pager, kSetPager},
        {Type::Trigger, kSetRule},
        {Type::EspaTrigger, kSetRule},
        {Type::Output, kSetAction},
        {Type::TimeZone, kSetTimeFrame},
        {Type::Holiday, kSetHoliday},
        {Type::RfReader, kSetRfMaster},
        {Type::Espa, kSetEspa},
        {Type::IrReader, kSetBusReader},
        {Type::RfSlave, kSetBusReader},
        {Type::WiegandIf, kSetBusReader},
        {Type::Proximity, kSetProximity},
        {Type::ProximityWiegand, kSetProximity},
        {Type::Rdu, kSetRdu},
        {Type::LfMaster, kSetLfMaster},
        {Type::LfSlave, kSetLfSlave},
        {Type::Lf, kSetLfStandalone},
        {Type::IoUnit, kSetOtherDevice},
        {Type::IrEth, kSetOtherDevice},
        {Type::IoUnitEth, kSetOtherDevice},
        {Type::RduEth, kSetOtherDevice},
    };
    for (const auto& [name, set] : kSets)
        if (type == name) return set;
    return 0;
}

const std::vector<FieldDecl>& FieldDecls() {
    return kDecls;
}

// The first matching row wins, so two rows for the same set and key would hide the later one. The
// same key may have different rules in different sets: LFId may be empty in a rule but not in an
// LF master.
const FieldDecl* FindFieldDecl(std::string_view programId, std::string_view key) {
    const uint32_t set = RecordSetOf(programId);
    if (set == 0) return nullptr;
    for (const FieldDecl& decl : kDecls)
        if ((decl.records & set) != 0 && key == decl.key) return &decl;
    return nullptr;
}

// The text is checked as it stands, without trimming. The value in the verdict is meaningful for
// numbers, ids and addresses; texts and date lists are accepted with 0.
FieldVerdict CheckField(const FieldDecl& decl, std::string_view record, std::string_view text,
                        uint32_t mask) {
    // A needed value that is empty is refused by its kind's reading.
    if (text.empty() && decl.empty == WhenEmpty::Zero) return Accept(0);
    switch (decl.kind) {
        case FieldKind::Decimal:
        case FieldKind::Seconds:
            return CheckNumber(decl, record, text);
        case FieldKind::Hex:
        case FieldKind::DeviceId:
        case FieldKind::LFId:
            return CheckHexId(decl, record, text);
        case FieldKind::PagerNumber:
            return CheckPagerNumber(decl, record, text);
        case FieldKind::HostAddress:
        case FieldKind::SubnetMask:
            return CheckAddress(decl, record, text, mask);
        case FieldKind::Text:
        case FieldKind::DisplayLines:
            return CheckText(decl, record, text);
        case FieldKind::DateList:
            return CheckDates(decl, record, text);
    }
    // Reached only by a kind that has no case above, which would then pass unchecked. A new
    // FieldKind needs its case in the switch.
    return Accept(0);
}

FieldVerdict CheckStoredField(CCache& store, uint32_t id, const char* key, uint32_t mask,
                              std::string_view record) {
    // The caller can give the name to show in messages; with an empty one the record's stored name
    // is used.
    const std::string name = record.empty() ? Name(store, id) : std::string(record);
    const std::string type = ProgramId(store, id);
    const FieldDecl* decl = FindFieldDecl(type, key);
    // A field without a row is refused rather than let through, and the message gives the record,
    // the key and the type.
    if (!decl) {
        FieldVerdict verdict;
        verdict.reason = FormatResourceString(IDS_FIELD_UNDECLARED, {name, key, type});
        verdict.textId = IDS_FIELD_UNDECLARED;
        return verdict;
    }
    return CheckField(*decl, name, Text(store, id, key), mask);
}

// The list is searched from end to end, so its order does not matter. Since 254 is listed and
// everything from 255 up is refused, 253 is the highest id that can be used.
bool IsReservedLFId(uint64_t id) {
    static const uint64_t kReserved[] = {0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254};
    if (id >= 255) return true;
    for (const uint64_t reserved : kReserved)
        if (id == reserved) return true;
    return false;
}

size_t FindUnshowable(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The test is made on the code point, not the byte: 0x80 is the euro sign, U+20AC, and
        // passes, although the byte itself lies in the range of the C1 controls.
        const char32_t point = Cp1252ToCodePoint(c);
        // Controls (C0, DEL and the C1 codes the code page leaves undefined) and the markup the
        // message text form cannot carry.
        if (point < 0x20 || (point >= 0x7F && point < 0xA0) || c == '<' || c == '>' || c == '&') return i;
    }
    return std::string_view::npos;
}

// Makes a value fit for a message: control characters are written as \x0A and the like, and long
// texts are cut. A text of 100 characters shows its first 64 and then "... (100 characters)"; one
// of exactly 64 is shown whole. The limit counts characters of the source, so escapes can make the
// result longer than that.
std::string ShownValue(std::string_view text) {
    constexpr size_t kShown = 64;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (text.size() > kShown) shown += "... (" + std::to_string(text.size()) + " characters)";
    return shown;
}

}  // namespace Ravik2
