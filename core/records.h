#pragma once
// Record types and field keys of the configuration store, shared by the pages, the image
// builders and importers and the device manager. Every value is text in the store; the
// comments give the form callers read and write it in.
#include <cstdint>
#include <string>

namespace Ravik2 {

// Record ids with a fixed meaning.
inline constexpr uint32_t kSystemRecordId = 1;       // the "System" record
inline constexpr uint32_t kFirstRecordId = 1001;     // first id handed out by CreateRecord
inline constexpr uint32_t kDefaultTimeZoneId = 2;    // stands for the time frame "Default"
inline constexpr char kNoNeuron[] = "000000000000";  // a Neuron value meaning "none"

// "ProgramId" values: the record types.
namespace RecordType {
inline constexpr char System[] = "System";
inline constexpr char Badge[] = "RavikBadge";
inline constexpr char Pager[] = "Ravik ESPA Pager";
inline constexpr char Group[] = "Group";
inline constexpr char Trigger[] = "LPTrigger";          // a rule of an RF reader master
inline constexpr char EspaTrigger[] = "EspaLPTrigger";  // a rule of an ESPA master
inline constexpr char Output[] = "LPOutput";            // an action of a master
inline constexpr char TimeZone[] = "LPTimeZone";        // a time frame
inline constexpr char Holiday[] = "Holiday";

// Device types.
inline constexpr char RfReader[] = "Ravik RF RDR";  // RF reader master
inline constexpr char IrReader[] = "Ravik IR RDR";
inline constexpr char RfSlave[] = "Ravik RF Slave";
inline constexpr char IoUnit[] = "Ravik I/O Unit";
inline constexpr char Rdu[] = "Ravik RDU";
inline constexpr char LfMaster[] = "Ravik LF Master";
inline constexpr char LfSlave[] = "Ravik LF Slave";
inline constexpr char IrEth[] = "Ravik IR Eth";
inline constexpr char IoUnitEth[] = "Ravik I/O Unit Et";
inline constexpr char RduEth[] = "Ravik RDU Eth";
inline constexpr char Lf[] = "Ravik LF";  // standalone LF device
inline constexpr char Proximity[] = "Ravik Proximity";
inline constexpr char ProximityWiegand[] = "Ravik Proximity Wiegand";
inline constexpr char Espa[] = "Ravik ESPA";  // ESPA paging interface (a master)
inline constexpr char WiegandIf[] = "Ravik Wiegand IF";

// Query classes, not stored types: every registered device type, and every one but RfReader.
inline constexpr char NGDevice[] = "NGDevice";
inline constexpr char NGSlaveDevice[] = "NGSlaveDevice";
}  // namespace RecordType

// The fifteen device type names, in the order the device manager registers them.
inline constexpr const char* kDeviceTypeNames[] = {
    RecordType::RfReader,         RecordType::IrReader, RecordType::RfSlave,
    RecordType::IoUnit,           RecordType::Rdu,      RecordType::LfMaster,
    RecordType::LfSlave,          RecordType::IrEth,    RecordType::IoUnitEth,
    RecordType::RduEth,           RecordType::Lf,       RecordType::Proximity,
    RecordType::ProximityWiegand, RecordType::Espa,     RecordType::WiegandIf,
};
inline constexpr int kDeviceTypeCount = sizeof kDeviceTypeNames / sizeof kDeviceTypeNames[0];

// Field keys.
namespace Key {
// Common to all records.
inline constexpr char ProgramId[] = "ProgramId";  // text: the record type
inline constexpr char Enabled[] = "Enabled";      // int: 1 at creation
inline constexpr char Name[] = "Name";            // text: unique within the type (not rules/actions)

// "System".
inline constexpr char LastID[] = "LastID";  // unsigned: next id to hand out
inline constexpr char UseDhcp[] = "UseDhcp";
inline constexpr char RXPort[] = "RXPort";
inline constexpr char RXBPort[] = "RXBPort";
inline constexpr char AutoEnroll[] = "AutoEnroll";
inline constexpr char AdminPassword[] = "AdminPassword";
inline constexpr char UserPassword[] = "UserPassword";
inline constexpr char CurrentUser[] = "CurrentUser";
inline constexpr char SelectLastMaster[] = "SelectLastMaster";
inline constexpr char LastMaster[] = "LastMaster";

// Badges, pagers, groups.
inline constexpr char Neuron[] = "Neuron";  // 12 hexadecimal digits
inline constexpr char Expiry[] = "Expiry";  // unsigned seconds since 1970; 255 = no expiry
inline constexpr char Groups[] = "Groups";  // id list
inline constexpr char LastSeen[] = "LastSeen";
inline constexpr char MembersPID[] = "MembersPID";  // type of a group's members
inline constexpr char IsAll[] = "IsAll";            // int: the all-badges / all-pagers group

// Rules and actions.
inline constexpr char Master[] = "Master";  // unsigned id of the owning master
inline constexpr char Event[] = "Event";
inline constexpr char EventData[] = "EventData";
inline constexpr char Devices[] = "Devices";  // id list
inline constexpr char InputDevices[] = "InputDevices";
inline constexpr char InputEnable[] = "InputEnable";
inline constexpr char Objects[] = "Objects";    // id list of badges and badge groups
inline constexpr char Outputs[] = "Outputs";    // id list of actions
inline constexpr char TimeZone[] = "TimeZone";  // id list of time frames
inline constexpr char DisplayMsg[] = "DisplayMsg";
inline constexpr char TimeRequired[] = "TimeRequired";
inline constexpr char LFId[] = "LFId";
inline constexpr char EspaPagers[] = "EspaPagers";
inline constexpr char Port[] = "Port";
inline constexpr char Action[] = "Action";
inline constexpr char Duration[] = "Duration";

// Time frames and holidays.
inline constexpr char TimeStart[] = "TimeStart";
inline constexpr char TimeEnd[] = "TimeEnd";
inline constexpr char Days[] = "Days";
inline constexpr char Holidays[] = "Holidays";
inline constexpr char Date[] = "Date";
inline constexpr char Calendar[] = "Calendar";

// Devices.
inline constexpr char MasterId[] = "MasterId";
inline constexpr char IpAdress[] = "IpAdress";  // spelled so
inline constexpr char Subnet[] = "Subnet";
inline constexpr char Gateway[] = "Gateway";
inline constexpr char ManualGateway[] = "ManualGateway";
inline constexpr char SoftwareVersion[] = "SoftwareVersion";
inline constexpr char Voltage[] = "Voltage";
inline constexpr char TotalMsg[] = "TotalMsg";
inline constexpr char CRCErrors[] = "CRCErrors";
inline constexpr char NoAnswer[] = "NoAnswer";
inline constexpr char RSSIThreshold[] = "RSSIThreshold";
inline constexpr char Sensitivity[] = "Sensitivity";
inline constexpr char MaxNoise[] = "MaxNoise";
inline constexpr char EventsOnly[] = "EventsOnly";
inline constexpr char BuzzerStyle[] = "BuzzerStyle";
inline constexpr char IsReader[] = "IsReader";
inline constexpr char Inputs[] = "Inputs";
inline constexpr char OutputCount[] = "OutputCount";
inline constexpr char InputNameFormat[] = "InputName_%d";
// The key of input `number` (from 1): "InputName_1", "InputName_2", ...
inline std::string InputName(uint64_t number) {
    return "InputName_" + std::to_string(number);
}
inline constexpr char Wiegand[] = "Wiegand";
inline constexpr char WigandBitLength[] = "WigandBitLength";  // spelled so
inline constexpr char FacilityCode[] = "FacilityCode";
inline constexpr char LongRead[] = "LongRead";
inline constexpr char EnableLongRead[] = "EnableLongRead";
inline constexpr char Shabbat[] = "Shabbat";
inline constexpr char StartupText[] = "StartupText";
inline constexpr char EventServer[] = "EventServer";
inline constexpr char EventServerIP[] = "EventServerIP";
inline constexpr char EventServerPort[] = "EventServerPort";
inline constexpr char SyncAttempt[] = "SyncAttempt";
inline constexpr char ChangeFirmware[] = "ChangeFirmware";
inline constexpr char LastSync[] = "LastSync";  // text: when the last synchronisation ended
inline constexpr char ApbFile[] = "ApbFile";
inline constexpr char ObjectCount[] = "ObjectCount";
}  // namespace Key

// Defaults of the "System" record on first start.
namespace SystemDefault {
inline constexpr uint32_t LastID = kFirstRecordId;
inline constexpr int Enabled = 1;
inline constexpr int UseDhcp = 1;
inline constexpr int RXPort = 7777;
inline constexpr int RXBPort = 7012;
inline constexpr int AutoEnroll = 0;
}  // namespace SystemDefault

// Defaults of a new action ("LPOutput").
namespace ActionDefault {
inline constexpr int Port = 0;
inline constexpr int Action = 255;  // 255 activate, 0 deactivate
inline constexpr int Duration = 5;  // seconds
inline constexpr uint32_t TimeZone = kDefaultTimeZoneId;
}  // namespace ActionDefault

// The default time frame ("LPTimeZone" named "Default").
namespace TimeZoneDefault {
inline constexpr char Name[] = "Default";
inline constexpr int TimeStart = 0;
inline constexpr int TimeEnd = 86399;
inline constexpr int Days = 127;
}  // namespace TimeZoneDefault

inline constexpr uint32_t kNoExpiry = 255;  // "Expiry" of a badge that never expires

}  // namespace Ravik2
