// Every stored field that either image builder writes has a declaration of what it may hold, and
// is read through it: the test walks every field of a site that uses every table of both images,
// sets it to a value no declaration allows, and builds both images. A field that changes neither
// image is not written; one that is written must refuse the build and have a declaration. A
// field added later to a builder without its declaration's check changes the image and fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/records.h"
#include "core/storeread.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"
#include "tests/image/builder_fixture.h"

namespace {

using namespace Ravik2;
using namespace buildertest;

// Fields that are no value of their own: record names and input names, which the images carry
// as labels cut to their widths; the record type; and references to other records, which
// resolve or are refused by the builders' reference checks.
bool IsLabelOrReference(const std::string& key) {
    static const char* const kKeys[] = {Key::Name,     Key::ProgramId, Key::Devices,      Key::Objects,
                                        Key::Outputs,  Key::TimeZone,  Key::InputDevices, Key::EspaPagers,
                                        Key::MasterId, Key::Master,    Key::MembersPID};
    for (const char* k : kKeys)
        if (key == k) return true;
    return key.rfind("InputName_", 0) == 0;
}

struct WalkedField {
    uint32_t record;
    std::string key;
};

// A site whose two masters' images use every table: slaves of each kind with inputs, LF units,
// badges with expiries, a badge group, a device group, a pager, a time frame, a holiday, an
// action and rules of every source kind. Every field set is listed for the walk.
struct FullSite {
    Store s;
    std::vector<WalkedField> fields;
    uint32_t rf = 0, espa = 0;

    uint32_t Add(const char* type, std::initializer_list<std::pair<const char*, std::string>> values) {
        const uint32_t id = s.Add(type, values);
        for (const auto& [key, value] : values) fields.push_back({id, key});
        return id;
    }
    static std::string Id(uint32_t id) { return std::to_string(id); }

    FullSite() {
        rf = Add(RecordType::RfReader, {{Key::Name, "Reader"}, {Key::Neuron, "00000000A001"}});
        espa = Add(RecordType::Espa, {{Key::Name, "Espa"}, {Key::Neuron, "00000000E001"}});
        const std::string m = Id(rf);
        const uint32_t door = Add(RecordType::RfSlave, {{Key::Name, "Door"},
                                                        {Key::Neuron, "000000000D01"},
                                                        {Key::MasterId, m},
                                                        {"InputName_1", "Bell"}});
        const uint32_t lift =
            Add(RecordType::IoUnit, {{Key::Name, "Lift"}, {Key::Neuron, "000000000D02"}, {Key::MasterId, m}});
        const uint32_t bus = Add(RecordType::LfMaster, {{Key::Name, "LF bus"},
                                                        {Key::Neuron, "000000000D03"},
                                                        {Key::LFId, "a3"},
                                                        {Key::Wiegand, "1"},
                                                        {Key::MasterId, m}});
        Add(RecordType::LfSlave,
            {{Key::Name, "Pocket"}, {Key::Neuron, "000000000D04"}, {Key::LFId, "b7"}, {Key::MasterId, m}});
        const uint32_t tag = Add(RecordType::Lf, {{Key::Name, "Tag"}, {Key::Neuron, "4f"}});
        const uint32_t anna =
            Add(RecordType::Badge,
                {{Key::Name, "Anna"}, {Key::Neuron, "00000000B001"}, {Key::Expiry, "2000000000"}});
        const uint32_t ben =
            Add(RecordType::Badge, {{Key::Name, "Ben"}, {Key::Neuron, "00000000B002"}, {Key::Expiry, "255"}});
        const uint32_t badges =
            Add(RecordType::Group, {{Key::Name, "Staff"}, {Key::MembersPID, RecordType::Badge}});
        s.cache.AddToGroup(badges, anna);
        s.cache.AddToGroup(badges, ben);
        const uint32_t doors = Add(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
        s.cache.AddToGroup(doors, door);
        const uint32_t pager = Add(RecordType::Pager, {{Key::Name, "Nurse"}, {Key::Neuron, "1234"}});
        const uint32_t day = Add(RecordType::TimeZone, {{Key::Name, "Day"},
                                                        {Key::TimeStart, "3600"},
                                                        {Key::TimeEnd, "7200"},
                                                        {Key::Days, "62"},
                                                        {Key::Holidays, "1"}});
        Add(RecordType::Holiday, {{Key::Name, "Feast"}, {Key::Date, "3 1 3 2"}, {Key::Calendar, "1"}});
        const uint32_t buzz = Add(RecordType::Output, {{Key::Master, m},
                                                       {Key::Name, "Buzz"},
                                                       {Key::Port, "3"},
                                                       {Key::Action, "255"},
                                                       {Key::Duration, "2.5"},
                                                       {Key::Devices, Id(door)},
                                                       {Key::TimeZone, Id(day)}});
        Add(RecordType::Trigger, {{Key::Master, m},
                                  {Key::Event, "1"},
                                  {Key::EventData, "1"},
                                  {Key::TimeRequired, "4"},
                                  {Key::DisplayMsg, "Hello"},
                                  {Key::Devices, Id(door)},
                                  {Key::Objects, Id(badges)},
                                  {Key::Outputs, Id(buzz)},
                                  {Key::TimeZone, Id(day)}});
        Add(RecordType::Trigger,
            {{Key::Master, m}, {Key::Event, "3"}, {Key::EventData, "2"}, {Key::Devices, Id(bus)}});
        Add(RecordType::Trigger,
            {{Key::Master, m}, {Key::Event, "3"}, {Key::EventData, "1"}, {Key::Devices, Id(tag)}});
        Add(RecordType::Trigger, {{Key::Master, m}, {Key::Event, "7"}, {Key::InputDevices, Id(door) + " 0"}});
        Add(RecordType::Trigger, {{Key::Master, m}, {Key::Event, "2"}, {Key::Devices, Id(doors)}});
        const std::string e = Id(espa);
        Add(RecordType::EspaTrigger, {{Key::Master, e},
                                      {Key::Event, "1"},
                                      {Key::EventData, "1"},
                                      {Key::TimeRequired, "2"},
                                      {Key::DisplayMsg, "Page"},
                                      {Key::Devices, Id(door)},
                                      {Key::Objects, Id(anna)},
                                      {Key::EspaPagers, Id(pager)},
                                      {Key::TimeZone, Id(day)}});
        Add(RecordType::EspaTrigger,
            {{Key::Master, e}, {Key::Event, "3"}, {Key::EventData, "0"}, {Key::Devices, Id(bus)}});
        Add(RecordType::EspaTrigger,
            {{Key::Master, e}, {Key::Event, "7"}, {Key::InputDevices, Id(lift) + " 1"}});
    }

    // Both images, or "" for one whose build was refused.
    std::vector<std::string> Images() {
        std::vector<std::string> images;
        for (bool isEspa : {false, true}) {
            std::string error;
            if (isEspa) {
                CEspaLocalProcDB db(s.cache);
                images.push_back(
                    Build(s, espa, error, db).empty()
                        ? std::string()
                        : std::string(reinterpret_cast<const char*>(&db.GetImage()), sizeof(EspaLPImage)));
            } else {
                CLocalProcDB db(s.cache);
                images.push_back(
                    Build(s, rf, error, db).empty()
                        ? std::string()
                        : std::string(reinterpret_cast<const char*>(&db.GetImage()), sizeof(LPImage)));
            }
        }
        return images;
    }
};

TEST(ImageFields, EveryFieldWrittenIsDeclaredAndReadThroughItsDeclaration) {
    FullSite site;
    const std::vector<std::string> baseline = site.Images();
    ASSERT_FALSE(baseline[0].empty());
    ASSERT_FALSE(baseline[1].empty());
    // A control character and no digit: no declaration of any kind allows it.
    const std::string undeclared = "\x01zz";
    int written = 0;
    for (const WalkedField& f : site.fields) {
        if (IsLabelOrReference(f.key)) continue;
        const std::string type = ProgramId(site.s.cache, f.record),
                          kept = Text(site.s.cache, f.record, f.key);
        ASSERT_TRUE(site.s.cache.SetStdString(f.record, f.key, undeclared));
        const std::vector<std::string> images = site.Images();
        ASSERT_TRUE(site.s.cache.SetStdString(f.record, f.key, kept));
        const bool changed = images != baseline;
        if (!changed) continue;  // a field neither builder writes
        ++written;
        EXPECT_NE(FindFieldDecl(type, f.key), nullptr)
            << type << " " << f.key << " is written without a declaration";
        for (size_t n = 0; n < images.size(); ++n)
            EXPECT_TRUE(images[n].empty() || images[n] == baseline[n])
                << type << " " << f.key << " is written into the " << (n ? "ESPA" : "RF")
                << " image without its declaration's check";
    }
    // The walk reached the fields of every table (a site that lost its rules would pass).
    EXPECT_GE(written, 20);
}

}  // namespace
