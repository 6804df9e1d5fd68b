#pragma once
// String ids of the UI texts the image builders and importers use (core/stringtable.inc holds
// the texts).

namespace Ravik2 {

// String ids of the builders' error texts.
constexpr int IDS_INPUTS_EXCEEDED = 148;  // "%d" is filled with the usable input slots
constexpr int IDS_INVALID_MASTER = 62771;
constexpr int IDS_BADGES_EXCEEDED = 62772;
constexpr int IDS_EXPIRY_EXCEEDED = 62773;

// Texts of builds refused because a table of the image is full; "%d" is filled with the
// table's size.
constexpr int IDS_GROUPS_EXCEEDED = 63900;
constexpr int IDS_DEVICES_EXCEEDED = 63901;
constexpr int IDS_ACTIONS_EXCEEDED = 63902;
constexpr int IDS_RULES_EXCEEDED = 63903;
constexpr int IDS_GROUP_MEMBERS_EXCEEDED = 63904;
constexpr int IDS_TIME_FRAMES_EXCEEDED = 63905;
constexpr int IDS_PAGERS_EXCEEDED = 63906;
// Texts of builds refused for a stored value; the "%s" are filled in the order given.
constexpr int IDS_BAD_DURATION = 63907;          // duration text, action name
constexpr int IDS_FOREIGN_ACTION_GROUP = 63908;  // device group name, action name
constexpr int IDS_FOREIGN_RULE_GROUP = 63909;    // device group name, rule name
constexpr int IDS_BAD_PAGER_NUMBER = 63910;      // pager number text, pager name
constexpr int IDS_IMAGE_NOT_SAVED = 63911;       // path of the image file
constexpr int IDS_PAGER_WITHOUT_NUMBER = 64156;  // pager name, rule name
constexpr int IDS_BADGE_ID_COLLISION = 64157;    // badge name, badge name, badge id (8 digits)
constexpr int IDS_BADGE_ID_ZERO = 64227;         // badge name, its "Neuron" text
constexpr int IDS_EXPIRY_OUT_OF_RANGE = 64228;   // badge name
constexpr int IDS_BAD_TIME_FRAME = 64229;        // rule or action name, time frame name, what is wrong
constexpr int IDS_DEVICE_WITHOUT_ID = 64230;     // rule or action name, device name, its "Neuron" text
constexpr int IDS_DEVICE_ID_TWINS = 64231;       // rule or action name, device, other device, id in the image
constexpr int IDS_BAD_INPUT_NUMBER = 64232;      // rule name, device name, input number
constexpr int IDS_BAD_EVENT_CODE = 64221;        // rule name, the stored event code
constexpr int IDS_BAD_RULE_VALUE = 64222;        // rule name, what the value is, the stored value
constexpr int IDS_BAD_STORED_VALUE = 64280;      // the declaration's reason (names record, field, value)
constexpr int IDS_BAD_LF_RULE_ID = 64281;        // rule name, LF device name, the declaration's reason
constexpr int IDS_DEVICE_ANY_ID = 64282;         // rule or action name, device name, its "Neuron" text
constexpr int IDS_OBJECT_NOT_BADGE = 64283;      // rule name, the object's kind, its name
// Texts of builds refused for a reference that does not resolve; the "%s" in the order given.
constexpr int IDS_MISSING_REFERENCE = 64290;       // rule or action name, kind of record, record id
constexpr int IDS_LF_RULE_WITHOUT_UNIT = 64291;    // rule name
constexpr int IDS_FOREIGN_DEVICE = 64292;          // rule or action name, device name
constexpr int IDS_FOREIGN_GROUP_MEMBER = 64293;    // group name, rule or action name, device name
constexpr int IDS_FOREIGN_ACTION = 64294;          // rule name, action name
constexpr int IDS_FOREIGN_RULE = 64295;            // action name, rule name
constexpr int IDS_NOT_AN_LF_UNIT = 64296;          // rule name, the record's name
constexpr int IDS_FRAME_WITHOUT_SLOT = 64299;      // table size, time frame name, rule or action name, remark
constexpr int IDS_BUILT_IN_FRAME_SLOT = 64305;     // the remark of an ESPA image
constexpr int IDS_PAGER_NUMBER_TOO_LARGE = 64306;  // pager number text, pager name
// The kinds of record IDS_MISSING_REFERENCE names.
constexpr int IDS_KIND_DEVICE = 64300;
constexpr int IDS_KIND_ACTION = 64301;
constexpr int IDS_KIND_TIME_FRAME = 64302;
constexpr int IDS_KIND_RULE = 64303;
constexpr int IDS_KIND_LF_UNIT = 64304;
// A build refused because the store lock was not had (the pages have a text of their own for a
// busy store).
constexpr int IDS_BUILD_STORE_BUSY = 63920;

// The import's texts.
constexpr int IDS_IMPORT_NO_IMAGE = 62774;
constexpr int IDS_IMPORT_BADGES_TOTAL = 62775;
constexpr int IDS_IMPORT_BADGES_STEP = 62776;
constexpr int IDS_IMPORT_BADGES_DONE = 62777;
constexpr int IDS_IMPORT_HOLIDAYS = 62778;
constexpr int IDS_IMPORT_ACTIONS = 62779;
constexpr int IDS_IMAGE_IMPORT_DONE = 62780;
constexpr int IDS_IMPORT_INVALID_IMAGE = 62847;
// An image whose tables fit no image of the master's layout; "%s" names what is wrong.
constexpr int IDS_IMPORT_REFUSED = 64120;
// An import refused because a record of another kind holds an id of the image; the "%s" are
// the kind the image holds it as, the id, the holder's kind and its name.
constexpr int IDS_IMPORT_ID_HELD = 64220;

// An import refused because a reference of the image does not resolve; "%s" says which.
constexpr int IDS_IMPORT_UNRESOLVED = 64297;
// An import refused because the image names another master's device; the "%s" are the id,
// the device's name and its master's name.
constexpr int IDS_IMPORT_FOREIGN_DEVICE = 64298;
// The question before an import changes stored records the image fills otherwise; "%s" is the
// list, one line per record (IDS_IMPORT_CHANGE, IDS_IMPORT_CHANGE_REMOVED).
constexpr int IDS_IMPORT_CHANGES = 64307;
// One record of that list: its kind, its name and what it becomes.
constexpr int IDS_IMPORT_CHANGE = 64308;
// One record of that list that the import removes: its kind and its name.
constexpr int IDS_IMPORT_CHANGE_REMOVED = 64309;

}  // namespace Ravik2
