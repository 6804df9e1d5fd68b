// The declaration of what each stored field may hold, and its one check.
#include "core/fielddecl.h"

#include <gtest/gtest.h>

#include "core/records.h"

namespace {

using namespace Ravik2;

// One row of the table: type and key choose the declaration, and text is the stored value checked
// against it.
struct Case {
    const char* type;
    const char* key;
    const char* text;
    bool ok;
    uint64_t value;          // when ok
    const char* reasonPart;  // when refused: a part the reason holds
};

class FieldDeclCases : public ::testing::TestWithParam<Case> {};

TEST_P(FieldDeclCases, ReadsOrRefusesNamingRecordFieldAndValue) {
    const Case& c = GetParam();
    const FieldDecl* decl = FindFieldDecl(c.type, c.key);
    // The declaration is dereferenced next, so a missing one must end the case here.
    ASSERT_NE(decl, nullptr) << c.type << " " << c.key;
    const FieldVerdict verdict = CheckField(*decl, "Unit 7", c.text, 0xFFFFFF00);
    EXPECT_EQ(verdict.ok, c.ok) << c.key << "=" << c.text << ": " << verdict.reason;
    if (c.ok) {
        EXPECT_EQ(verdict.value, c.value);
        // A verdict holds either a value or a reason, so an accepted field must not carry a
        // leftover text.
        EXPECT_TRUE(verdict.reason.empty());
    } else {
        EXPECT_NE(verdict.reason.find("Unit 7"), std::string::npos) << verdict.reason;
        EXPECT_NE(verdict.reason.find(c.reasonPart), std::string::npos) << verdict.reason;
    }
}

namespace T = RecordType;
// The same key can be read differently by record type: the neuron of an RF slave is hexadecimal
// with at most 12 digits, that of a pager decimal, so 000000001234 gives 1234. Empty text is 0 for
// RSSIThreshold but refused for a neuron or EventServerIP. Some numbers are picked because a
// narrower type would hide them: 4294967296 cut to 32 bits is 0, a valid BuzzerStyle. A neuron is
// refused when its low 32 bits are all ones, as in 12FFFFFFFF. LFId 5C is 92, a reserved id.
// Duration 2.5 is accepted with value 2, and accepted texts and dates report 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldDeclCases,
    ::testing::Values(
        Case{T::IrReader, Key::BuzzerStyle, "3", true, 3, ""},
        Case{T::IrReader, Key::BuzzerStyle, "-1", false, 0,
             "BuzzerStyle \"-1\" is not a whole number from 0 to 3"},
        Case{T::Rdu, Key::BuzzerStyle, "4294967296", false, 0, "\"4294967296\""},
        Case{T::RfReader, Key::EventsOnly, "7", false, 0, "EventsOnly \"7\""},
        Case{T::RfReader, Key::Sensitivity, "-3", false, 0, "\"-3\""},
        Case{T::RfReader, Key::MaxNoise, "256", false, 0, "MaxNoise \"256\""},
        Case{T::RfReader, Key::RSSIThreshold, "", true, 0, ""},
        Case{T::Espa, Key::UseDhcp, "2", false, 0, "UseDhcp"},
        Case{T::LfMaster, Key::FacilityCode, "1A", true, 0x1A, ""},
        Case{T::LfMaster, Key::FacilityCode, "zz", false, 0, "FacilityCode \"zz\" is not hexadecimal"},
        Case{T::LfMaster, Key::FacilityCode, "1FFFFFFFF", false, 0, "\"1FFFFFFFF\""},
        Case{T::LfMaster, Key::FacilityCode, "-1", false, 0, "\"-1\""},
        Case{T::LfMaster, Key::WigandBitLength, "abc", false, 0, "WigandBitLength"},
        Case{T::LfMaster, Key::WigandBitLength, "99999", false, 0, "\"99999\""},
        Case{T::LfMaster, Key::LFId, "1a5", false, 0, "\"1a5\""},
        Case{T::LfMaster, Key::LFId, "5C", false, 0, "reserved LF id"},
        Case{T::Lf, Key::Neuron, "1A7", false, 0, "\"1A7\""},
        Case{T::RfSlave, Key::Neuron, "000000D4E5F6", true, 0xD4E5F6, ""},
        Case{T::RfSlave, Key::Neuron, "00:00:00:D4:E5:F6", false, 0, "Neuron"},
        Case{T::RfSlave, Key::Neuron, "+D4E5F6", false, 0, "\"+D4E5F6\""},
        Case{T::RfSlave, Key::Neuron, "0xD4E5F6", false, 0, "\"0xD4E5F6\""},
        Case{T::RfSlave, Key::Neuron, "0000000D4E5F6", false, 0, "\"0000000D4E5F6\""},
        Case{T::RfSlave, Key::Neuron, "", false, 0, "Neuron \"\""},
        Case{T::RfReader, Key::Neuron, "FFFFFFFFFFFF", false, 0, "ends in FFFFFFFF"},
        Case{T::RfSlave, Key::Neuron, "12FFFFFFFF", false, 0, "which a master reads as any device"},
        Case{T::RfReader, Key::EventServerIP, "10.1.2.7", true, 0x0A010207, ""},
        Case{T::RfReader, Key::EventServerIP, "10.1.2.255", false, 0, "broadcast address"},
        Case{T::RfReader, Key::EventServerIP, "255.255.255.255", false, 0, "broadcast address"},
        Case{T::RfReader, Key::EventServerIP, "0.0.0.0", false, 0, "0.0.0.0 reaches no device"},
        Case{T::RfReader, Key::EventServerIP, "", false, 0, "no address of four parts"},
        Case{T::RfReader, Key::EventServerIP, "10.1.2", false, 0, "no address of four parts"},
        Case{T::RfReader, Key::Gateway, "10.1.2.0", false, 0, "network address"},
        Case{T::RfReader, Key::Gateway, "0.0.0.0", true, 0, ""},
        Case{T::RfReader, Key::Subnet, "255.0.255.0", false, 0, "no subnet mask"},
        Case{T::RfReader, Key::EventServerPort, "100000", false, 0, "from 1 to 65535"},
        Case{T::Rdu, Key::StartupText, "Hello\nWorld", true, 0, ""},
        Case{T::Rdu, Key::StartupText, "Bell\x07", false, 0, "\\x07"},
        Case{T::Rdu, Key::StartupText, "Undefined \x81", false, 0, "\\x81"},
        Case{T::Rdu, Key::StartupText, "a<b", false, 0, ": <."},
        Case{T::Rdu, Key::StartupText, "a\nb\nc\nd\ne", false, 0, "more than the 4 lines"},
        Case{T::Rdu, Key::StartupText, "123456789012345678901", false, 0, "longer than the 20"},
        Case{T::Output, Key::Port, "257", false, 0, "Port \"257\""},
        Case{T::Output, Key::Duration, "2.5", true, 2, ""},
        Case{T::Output, Key::Duration, "x.5", false, 0, "\"x.5\""},
        Case{T::Holiday, Key::Date, "2 28 3 1", true, 0, ""},
        Case{T::Holiday, Key::Date, "2 30 2 31", false, 0, "\"2 30 2 31\""},
        Case{T::Holiday, Key::Date, "2,30,2,31", false, 0, "start month"},
        Case{T::Pager, Key::Neuron, "000000001234", true, 1234, ""},
        Case{T::Pager, Key::Neuron, "1234567890123", false, 0, "\"1234567890123\""}));

TEST(FieldDecl, EveryRecordTypeOfTheStoreFindsItsGroup) {
    // A set of 0 means that the type belongs to no group, and then no field of such a record could
    // be checked.
    for (const char* type : kDeviceTypeNames) EXPECT_NE(RecordSetOf(type), 0u) << type;
    // An unknown key of a known type and a known key of an unknown type both give null, so callers
    // must test the result before they use it.
    EXPECT_EQ(FindFieldDecl("Ravik RF RDR", "NoSuchKey"), nullptr);
    EXPECT_EQ(FindFieldDecl("NoSuchType", Key::Neuron), nullptr);
}

TEST(FieldDecl, ReservedLFIdsAndShownValues) {
    // The table above meets 92 as the hexadecimal text 5C. 256 no longer fits in one byte and
    // counts as reserved too.
    for (uint64_t id : {0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254, 255, 256})
        EXPECT_TRUE(IsReservedLFId(id)) << id;
    // These are the closest free neighbours: 1 after 0, 18 and 20 around 19, and 253 before 254.
    for (uint64_t id : {1, 18, 20, 253}) EXPECT_FALSE(IsReservedLFId(id)) << id;
    // Control characters are shown as hexadecimal escapes, which keeps a reason on one line.
    EXPECT_EQ(ShownValue("a\nb"), "a\\x0Ab");
    // Long values are cut to 64 characters, and the number in brackets is the full length, 70, not
    // the length of what was left out.
    EXPECT_EQ(ShownValue(std::string(70, 'x')), std::string(64, 'x') + "... (70 characters)");
}

}  // namespace
