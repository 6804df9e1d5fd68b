#pragma once
// What each stored field may hold, declared once: every field that a device message carries or
// a local-processing image holds has one entry here, with its kind (a decimal range, a hex id of
// a given width, a unicast host address, a subnet mask, a text with its length and characters,
// ...) and its limits, the limits of the device that gets it. The request builders, the image
// writers, the dialogs, the scan and the imports all check a value through CheckField, so a value
// refused at one door is refused at every door; nothing is cut to fit or left out silently.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCache;

namespace Ravik2 {

// The records a declaration covers, by record type ("ProgramId"); one bit per group.
enum RecordSet : uint32_t {
    kSetSystem = 1u << 0,
    kSetBadge = 1u << 1,
    kSetPager = 1u << 2,
    kSetRule = 1u << 3,  // "LPTrigger" and "EspaLPTrigger"
    kSetAction = 1u << 4,
    kSetTimeFrame = 1u << 5,
    kSetHoliday = 1u << 6,
    kSetRfMaster = 1u << 7,       // "Ravik RF RDR"
    kSetEspa = 1u << 8,           // "Ravik ESPA"
    kSetBusReader = 1u << 9,      // readers behind a master: IR, RF slave, proximity, Wiegand IF
    kSetProximity = 1u << 10,     // "Ravik Proximity", "Ravik Proximity Wiegand"
    kSetRdu = 1u << 11,           // "Ravik RDU"
    kSetLfMaster = 1u << 12,      // "Ravik LF Master"
    kSetLfSlave = 1u << 13,       // "Ravik LF Slave"
    kSetLfStandalone = 1u << 14,  // "Ravik LF"
    kSetOtherDevice = 1u << 15,   // I/O units and the Ethernet kinds
    kSetMasters = kSetRfMaster | kSetEspa,
    kSetReaders = kSetRfMaster | kSetBusReader | kSetProximity,
    kSetDevices = kSetMasters | kSetBusReader | kSetProximity | kSetRdu | kSetLfMaster | kSetLfSlave |
                  kSetLfStandalone | kSetOtherDevice,
};
// The group of a record type; 0 for a type no declaration covers.
uint32_t RecordSetOf(std::string_view programId);

enum class FieldKind {
    Decimal,       // digits only, min to max
    Seconds,       // digits, optionally a point and more digits; the whole part min to max
    Hex,           // hexadecimal digits only, 1 to width of them, value min to max
    DeviceId,      // as Hex; and not ending in FFFFFFFF, which a master's image reads as any device
    LFId,          // an LF id: hexadecimal, 1 to width digits, min to max, no reserved id
    PagerNumber,   // decimal digits only, 1 to width of them
    HostAddress,   // a dotted address a device can be reached at (no 0.0.0.0 or broadcast)
    SubnetMask,    // a dotted mask whose ones come first
    Text,          // at most max characters a device shows (printable Windows-1252, no < > &)
    DisplayLines,  // at most min lines of at most max such characters, apart by line feeds
    DateList,      // "start month, start day, end month, end day", four numbers apart by blanks
};

// How an empty (or missing) stored value reads.
enum class WhenEmpty {
    Refused,  // a value is needed
    Zero,     // reads as 0 (numbers) or none (addresses, texts): allowed
};

struct FieldDecl {
    uint32_t records;  // RecordSet bits
    const char* key;   // the store key
    FieldKind kind;
    uint64_t min;
    uint64_t max;
    int width;  // Hex, LFId, PagerNumber: the most digits
    WhenEmpty empty;
    int labelId;      // the text id of the field's name; 0: the key is its name
    bool zeroIsNone;  // HostAddress: 0.0.0.0 stands for none (as an empty value does)
};

// Every declaration, in lookup order (a narrower record set before a wider one).
const std::vector<FieldDecl>& FieldDecls();
// The declaration of the key for a record type; nullptr when there is none.
const FieldDecl* FindFieldDecl(std::string_view programId, std::string_view key);

// The outcome of a check: the value read, or the reason it was refused.
struct FieldVerdict {
    bool ok = false;
    uint64_t value = 0;  // numbers, hex ids, addresses (host order), masks; 0 when empty
    std::string reason;  // names the record, the field and the value; empty when ok
    int textId = 0;      // the string-table id of the reason's text; 0 when ok
    explicit operator bool() const { return ok; }
};

// Checks a stored text against its declaration. record names the record in the reason (a
// device's or a rule's name). mask: for a HostAddress, the subnet mask (host order) whose
// network and broadcast addresses are refused too; 0 when none is known.
FieldVerdict CheckField(const FieldDecl& decl, std::string_view record, std::string_view text,
                        uint32_t mask = 0);
// CheckField of a record's stored value, found by its type; a key without a declaration is
// refused (so that no field goes out unchecked). record: as above; empty: the record's "Name".
FieldVerdict CheckStoredField(CCache& store, uint32_t id, const char* key, uint32_t mask = 0,
                              std::string_view record = {});

// The LF ids a unit may not have: 0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254 and 255 on.
bool IsReservedLFId(uint64_t id);
// The first character of a text that a device cannot show (a control character, a byte that
// Windows-1252 does not define, or <, > or &), or npos.
size_t FindUnshowable(std::string_view text);
// A value as a reason shows it: control characters as \xNN, at most 64 characters.
std::string ShownValue(std::string_view text);

}  // namespace Ravik2
