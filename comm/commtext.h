#pragma once
// String ids of the UI texts the device manager and the device objects use (core/stringtable.inc
// holds the texts).

namespace RavikNG {

// Names of the all-groups the manager's start creates.
constexpr int IDS_ALL_BADGES = 7313;
constexpr int IDS_ALL_PAGERS = 62895;

// Synchronisation and transfer results; "%s" is the master's name, "%d" the port.
constexpr int IDS_FIRMWARE_UPDATE_FAILED = 62795;
constexpr int IDS_NO_RESPONSE_SET_PARAMS = 62796;
constexpr int IDS_NO_RESPONSE_GET_PARAMS = 62797;
constexpr int IDS_NO_RESPONSE_ADDRESS = 62798;
constexpr int IDS_FIRMWARE_TIMEOUT = 62799;
constexpr int IDS_FIRMWARE_DONE = 62800;
constexpr int IDS_IMAGE_WRITTEN = 62801;
constexpr int IDS_IMAGE_READ = 62802;
constexpr int IDS_FIRMWARE_TRANSFER_FAILED = 62803;
constexpr int IDS_IMAGE_WRITE_FAILED = 62804;
constexpr int IDS_IMAGE_READ_FAILED = 62805;
constexpr int IDS_PORT_IN_USE = 62846;
constexpr int IDS_LOCALPROC_DISABLED = 62849;
// A write that would need more than 65,535 TFTP blocks (block numbers are 16 bits).
constexpr int IDS_TOO_MANY_BLOCKS = 63913;

// Reasons of refused and failed transfers, each on a line of its own under the first text.
constexpr int IDS_FILE_MISSING = 64124;
constexpr int IDS_FILE_EMPTY = 64125;
constexpr int IDS_FILE_UNREADABLE = 64126;  // "%s": why
constexpr int IDS_BAD_CHECKSUM = 64127;
constexpr int IDS_NO_ANSWER = 64128;
constexpr int IDS_ANSWERED_LATE = 64275;   // an answer that came after its wait had ended
constexpr int IDS_DEVICE_REFUSED = 64129;  // "%s": the device's own text
constexpr int IDS_FIRMWARE_NO_DATA = 64210;
// An image download still under way when the rules page's wait for its result ended.
constexpr int IDS_LP_STILL_RUNNING = 64211;
// Refusals of an update for a device the manager drives no object for.
constexpr int IDS_UPGRADE_LF_DEVICE = 62626;
constexpr int IDS_UPGRADE_NO_MASTER = 62628;

// A synchronisation step that sends nothing: a stored value is past what the device takes
// ("%s" the device, the field's label, the value), or a display line holds <, > or & ("%s" the
// device, the line's number).
constexpr int IDS_STORED_VALUE_REFUSED = 64200;
constexpr int IDS_STORED_LINE_MARKUP = 64201;
// The labels of the fields those reasons name.
constexpr int IDS_IP_ADDRESS_LABEL = 64051;
constexpr int IDS_SUBNET_LABEL = 64052;
constexpr int IDS_GATEWAY_LABEL = 64053;
constexpr int IDS_EVENT_SERVER_IP_LABEL = 64054;
constexpr int IDS_EVENT_SERVER_PORT_LABEL = 64055;
constexpr int IDS_RSSI_LABEL = 206;

// A master without a stored address is sent no image ("%s" its name).
constexpr int IDS_NO_MASTER_ADDRESS = 64273;

// An address reply that gives no usable address.
constexpr int IDS_INVALID_IP_ADDRESS = 63912;

// A transfer whose device was deleted while it ran: cut, or ended whole before the deletion.
constexpr int IDS_TRANSFER_CUT_BY_DELETE = 64276;
constexpr int IDS_TRANSFER_ENDED_BEFORE_DELETE = 64277;

}  // namespace RavikNG
