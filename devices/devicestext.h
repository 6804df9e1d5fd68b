#pragma once
// String ids of the texts the device dialogs and the devices page show (core/stringtable.inc
// holds the texts).

namespace Devices {

// Device properties.
constexpr int IDS_DEVICE_PROPERTIES = 205;
constexpr int IDS_RSSI_LABEL = 206;
constexpr int IDS_BUZZER_LABEL = 207;
constexpr int IDS_SENSITIVITY_LABEL = 208;
constexpr int IDS_NAME_LABEL = 209;
constexpr int IDS_DEVICE_ID_LABEL = 210;
constexpr int IDS_VOLTAGE_LABEL = 62842;
constexpr int IDS_SOFTWARE_LABEL = 62843;
constexpr int IDS_DEVICE_PROPERTIES_CANCEL = 213;
constexpr int IDS_SET_INPUTS_NAME = 214;
constexpr int IDS_SET_DEFAULT_MESSAGE = 215;
constexpr int IDS_DHCP = 220;
constexpr int IDS_EDIT_GATEWAY = 222;
constexpr int IDS_ENABLE_INPUTS = 223;
constexpr int IDS_DEVICE_PROPERTIES_OK = 224;
constexpr int IDS_IP_GROUP = 225;
constexpr int IDS_READER_GROUP = 226;
constexpr int IDS_LONG_READ_LABEL = 62860;
constexpr int IDS_SET_EVENT_SERVER = 62862;
constexpr int IDS_EVENT_SERVER_GROUP = 62863;
constexpr int IDS_MASTER_LABEL = 62648;
constexpr int IDS_CRC_ERRORS_LABEL = 7307;
constexpr int IDS_NO_ANSWER_LABEL = 7311;
constexpr int IDS_SET_LF_PARAMETERS = 62649;
constexpr int IDS_BUZZER_MUTE = 62642;       // then Short, Medium, Long
constexpr int IDS_SENSITIVITY_HIGH = 62646;  // then Low
constexpr int IDS_NAME_EMPTY = 62639;
constexpr int IDS_NAME_INVALID = 62640;
constexpr int IDS_DUPLICATE_DEVICE_NEURON = 62641;  // "%s": the other record's name
// A number field left empty, or holding more than an unsigned 32-bit value, on OK.
constexpr int IDS_NUMBER_UNREADABLE = 64050;
// Labels of the address fields and the port.
constexpr int IDS_IP_ADDRESS_LABEL = 64051;
constexpr int IDS_SUBNET_LABEL = 64052;
constexpr int IDS_GATEWAY_LABEL = 64053;
constexpr int IDS_EVENT_SERVER_IP_LABEL = 64054;
constexpr int IDS_EVENT_SERVER_PORT_LABEL = 64055;
constexpr int IDS_ENABLE_LONG_READ = 64056;
// Values a device cannot take, refused on OK: an incomplete id, an address that is not four
// parts of 0 to 255 ("%s": the field's label), a port or RSSI filter out of range.
constexpr int IDS_DEVICE_ID_INCOMPLETE = 64100;
constexpr int IDS_DEVICE_ID_ANY = 64284;  // "%s": the id, whose last 8 digits read as any device
constexpr int IDS_ADDRESS_INVALID = 64101;
constexpr int IDS_PORT_INVALID = 64102;
constexpr int IDS_RSSI_INVALID = 64103;
// Addresses no master can live at ("%s": the field's label, then the address), a mask whose
// ones are not contiguous ("%s": the mask), no address without DHCP, port 0 with the event
// server on.
constexpr int IDS_BROADCAST_ADDRESS = 64202;
constexpr int IDS_NETWORK_ADDRESS = 64203;
constexpr int IDS_MASK_INVALID = 64204;
constexpr int IDS_MASTER_ADDRESS_NONE = 64205;
constexpr int IDS_EVENT_PORT_NONE = 64206;
// Another device on a bus has an id with the same last 6 digits: "%s" its name, then the digits.
constexpr int IDS_DEVICE_KEY_TAKEN = 64207;
// Another master holds the typed IP address: "%s" its name, then the address.
constexpr int IDS_SAME_ADDRESS = 64105;

// LF parameters.
constexpr int IDS_LF_PARAMETERS = 293;
constexpr int IDS_LF_ID_LABEL = 161;
constexpr int IDS_DIP_SWITCH_LABEL = 165;
constexpr int IDS_RANGE_LABEL = 162;
constexpr int IDS_FACILITY_LABEL = 163;
constexpr int IDS_BIT_LENGTH_LABEL = 164;
constexpr int IDS_LF_CANCEL = 299;
constexpr int IDS_WIEGAND = 302;
constexpr int IDS_LF_OK = 303;
constexpr int IDS_26_BIT = 166;
constexpr int IDS_RANGE_MINIMUM = 167;  // then Short, Normal, Long
constexpr int IDS_RANGE_NA = 171;
constexpr int IDS_ILLEGAL_LF_ID = 62652;

// RDU default message.
constexpr int IDS_RDU_CAPTION = 62531;
constexpr int IDS_RDU_LINE1 = 62532;  // then the second to fourth line
constexpr int IDS_RDU_CANCEL = 62537;
constexpr int IDS_RDU_OK = 62538;
constexpr int IDS_RDU_HEADING = 62536;
constexpr int IDS_LINE_TOO_LONG = 153;
// "%s": the line number; the line holds <, > or &.
constexpr int IDS_LINE_MARKUP = 64104;
constexpr int IDS_LINE_NOT_CP1252 = 64285;  // the line (1-4), the character as U+XXXX

// Input names.
constexpr int IDS_INPUT_NAMES_CAPTION = 285;
constexpr int IDS_INPUT_NAMES_CANCEL = 286;
constexpr int IDS_INPUT_NAMES_OK = 288;
constexpr int IDS_CONTACT = 150;
constexpr int IDS_INPUT_NAME = 149;
constexpr int IDS_SET_INPUT_NAME = 7314;
constexpr int IDS_NAME_PROMPT = 152;
// "%s": the typed name, from which no unique name can be made.
constexpr int IDS_INPUT_NAME_TAKEN = 64106;

// Device group.
constexpr int IDS_DEVICE_GROUP = 10192;
constexpr int IDS_GROUP_CANCEL = 10193;
constexpr int IDS_GROUP_OK = 10195;
constexpr int IDS_DEVICE_NAME = 62591;

// LF set-up.
constexpr int IDS_LF_SETUP = 240;
constexpr int IDS_LF_SETUP_ID = 241;
constexpr int IDS_LF_SETUP_DIP = 242;
constexpr int IDS_LF_SETUP_NAME = 243;
constexpr int IDS_LF_SETUP_CANCEL = 244;
constexpr int IDS_LF_SETUP_OK = 246;
constexpr int IDS_LF_NAME_EMPTY = 62692;
constexpr int IDS_LF_ID_EMPTY = 62693;
constexpr int IDS_LF_ID_INVALID = 62694;

// Devices page.
constexpr int IDS_DEVICES_PAGE = 10182;
constexpr int IDS_COLUMN_NAME = 62592;  // then Device Id, Type, Master Ip
constexpr int IDS_NO_MASTER = 62604;
constexpr int IDS_NETWORK_SCAN = 62596;
constexpr int IDS_DELETE = 62597;
constexpr int IDS_SYNCHRONIZE_BUTTON = 62598;
constexpr int IDS_DEVICE_INFO = 62599;
constexpr int IDS_ADD_STANDALONE_LF = 62600;
constexpr int IDS_UPGRADE = 62601;
constexpr int IDS_TAMPER_IDENTIFY = 62602;
constexpr int IDS_UPLOAD_LP = 62898;
constexpr int IDS_IMPORT_LP = 62901;
constexpr int IDS_EXPORT_LP = 62899;
constexpr int IDS_DELETE_ONE = 62605;
constexpr int IDS_DELETE_CAPTION = 62606;
constexpr int IDS_DELETE_MASTER = 62607;
constexpr int IDS_WARNING = 62608;
constexpr int IDS_UNKNOWN_TYPE_SCAN = 62609;    // "%s": the type name
constexpr int IDS_UNKNOWN_TYPE_TAMPER = 62631;  // "%s": the type name
constexpr int IDS_DELETE_SEVERAL = 62882;
constexpr int IDS_FIRMWARE_BUSY = 62614;
constexpr int IDS_SELECT_DEVICE = 62615;
constexpr int IDS_INVALID_DEVICE = 62616;
constexpr int IDS_LF_NO_SYNC = 62617;
constexpr int IDS_SYNCHRONIZING = 62618;
constexpr int IDS_STILL_SYNCHRONIZING = 62619;
constexpr int IDS_SYNC_SUCCESS = 62630;
constexpr int IDS_SYNC_FAILED = 62632;
constexpr int IDS_SYNCHRONIZE = 62633;
constexpr int IDS_SYNC_MULTIPLE = 62880;
constexpr int IDS_INFO_MULTIPLE = 62881;
constexpr int IDS_DUPLICATE_DEVICE_ID = 62688;  // "%s": the record holding the id

// Network scan.
constexpr int IDS_SCAN_CAPTION = 265;
constexpr int IDS_TAMPER_LINE = 266;
constexpr int IDS_TAMPER_CAPTION = 62662;
constexpr int IDS_SHOW_ALL = 62663;
constexpr int IDS_SCAN_OK = 62664;
constexpr int IDS_SELECT_ALL = 62665;
constexpr int IDS_SHOW_NEW = 62667;
constexpr int IDS_DEVICE_COUNTER = 62668;  // "%d": the rows
constexpr int IDS_SCAN_DEVICE_ID = 62669;
constexpr int IDS_SCAN_MASTER_IP = 62671;
constexpr int IDS_SCAN_PROGRAM_ID = 62672;
constexpr int IDS_SCAN_VERSION = 62673;
constexpr int IDS_SCAN_MASTER_MAC = 62674;
constexpr int IDS_SCAN_COMMENT = 62675;
constexpr int IDS_NO_SELECTION = 62678;
constexpr int IDS_TAMPER_AGAIN = 62682;
constexpr int IDS_UNSELECT_ALL = 62684;
constexpr int IDS_DEFINED = 62685;
constexpr int IDS_REGISTERED_ELSEWHERE = 62687;  // "%s": the device id
constexpr int IDS_SLAVE_BOOT = 62689;
constexpr int IDS_UNKNOWN_MASTER = 62839;
constexpr int IDS_REGISTERED = 62840;
constexpr int IDS_OFFLINE = 62841;
constexpr int IDS_FILTER_BY_TYPE = 274;
constexpr int IDS_SHOW_SLAVES = 62666;
constexpr int IDS_SCAN_IP = 62670;              // the reader-filter layout's address column
constexpr int IDS_SCAN_READER_COMMENT = 62676;  // the reader-filter layout's comment column

// Firmware upgrade and image transfers.
constexpr int IDS_FIRMWARE_DOWNLOAD_FAILED = 62610;
constexpr int IDS_UPGRADE_AGAIN = 62611;
constexpr int IDS_UPLOAD_FAILED = 62612;
// A second Upload LP while an image is read; "%s" is the name of the master being read.
constexpr int IDS_UPLOAD_BUSY = 64121;
// The questions on closing while a transfer runs; "%s" is the device's name.
constexpr int IDS_CLOSE_DURING_UPGRADE = 64122;
constexpr int IDS_CLOSE_DURING_UPLOAD = 64123;
// The question on closing during a Download LP (from its erase request on); "%s": the master.
constexpr int IDS_CLOSE_DURING_DOWNLOAD_LP = 64213;
// The line the delete question gains for a device whose transfer runs; "%s": the device.
constexpr int IDS_DELETE_CUTS_TRANSFER = 64214;
constexpr int IDS_UPGRADE_BUSY = 62621;
constexpr int IDS_UPGRADE_SYNCHRONIZING = 62624;
constexpr int IDS_UPGRADE_SELECT = 62625;
constexpr int IDS_UPGRADE_BUSY_AFTER = 62627;
constexpr int IDS_DOWNLOADING = 62629;
constexpr int IDS_UPGRADE_MULTIPLE = 62879;
constexpr int IDS_SELECT_MASTER = 62635;
constexpr int IDS_INVALID_DEVICE_DOT = 62636;
constexpr int IDS_UPLOAD_MASTERS_ONLY = 62637;
constexpr int IDS_UPLOADING = 62638;
constexpr int IDS_UPLOAD_MULTIPLE = 62900;
constexpr int IDS_IMPORT_MULTIPLE = 62904;
constexpr int IDS_EXPORT_MULTIPLE = 62905;
constexpr int IDS_IMPORT_MASTERS_ONLY = 62906;
constexpr int IDS_EXPORT_MASTERS_ONLY = 62907;  // two blanks after "LP"
constexpr int IDS_IMPORTING = 62908;
constexpr int IDS_EXPORTING = 62909;

// Image import wizard.
constexpr int IDS_IMPORT_WIZARD = 62634;
constexpr int IDS_IMPORT_PAGE = 275;
constexpr int IDS_IMPORT_PROMPT = 276;
constexpr int IDS_OVERWRITE_NAMES = 278;
constexpr int IDS_IMPORT_HELP = 280;
constexpr int IDS_CATEGORIES = 62656;
constexpr int IDS_CATEGORY_RULES = 62657;
constexpr int IDS_CATEGORY_BADGES = 62658;
constexpr int IDS_IMPORT_EXPLANATION = 62659;
constexpr int IDS_ONLY_RULES = 62661;  // the question's second line
constexpr int IDS_IMPORT_BUTTON = 62792;
constexpr int IDS_CLOSE_BUTTON = 62793;
constexpr int IDS_NO_CATEGORY = 62850;
// The progress log's label (the table has no text for the box).
constexpr int IDS_IMPORT_LOG = 64070;
// Device Properties: a slave moved away from a master whose rules or actions use it.
constexpr int IDS_MOVE_SLAVE_USERS = 64163;  // device name, old master name, count

}  // namespace Devices
