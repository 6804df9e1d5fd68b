// Images that no builder makes are refused before the import changes anything: damaged
// blocks behind a good magic, values out of their ranges, and images of the other layout.
#include <functional>
#include <random>

#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

// Feeds the RF and ESPA imports images that must be turned down, and checks that the refusal comes
// before any change to the store. SetUp gives both masters records that an import would replace
// and keeps the store's text in `before`; each test then builds a block and hands it to
// ExpectRefused, which compares the store with that text. A test that changes the store itself has
// to take `before` again first. Two tests also run images that must pass, so a check that is too
// strict fails here as well.
class ImportRefusalTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        // What a refused import would delete: the RF master's rule and action, the ESPA
        // master's rule.
        const std::string rf = std::to_string(rfMaster);
        // The action comes first because the rule's Outputs field holds its id.
        const uint32_t action = store.CreateRecord(RecordType::Output);
        store.SetString(action, Key::Master, rf);
        store.SetString(action, Key::Port, "1");
        const uint32_t rule = store.CreateRecord(RecordType::Trigger);
        store.SetString(rule, Key::Master, rf);
        store.SetString(rule, Key::Outputs, std::to_string(action));
        const uint32_t espaRule = store.CreateRecord(RecordType::EspaTrigger);
        store.SetString(espaRule, Key::Master, std::to_string(espaMaster));
        // Taken last, so that the records made above count as part of the unchanged store.
        before = StoreText();
    }

    // The import of the block into the master refuses with a text naming `names`, and the
    // store is byte for byte what it was.
    void ExpectRefused(const std::vector<uint8_t>& block, bool espa, const std::string& names) {
        SCOPED_TRACE(names);
        // Cleared on each call because one test calls this many times, and the count of exactly
        // one prompt below must belong to this import alone.
        prompts.texts.clear();
        progress.texts.clear();
        bool imported = false;
        if (espa) {
            // All three flags are on, so an import that slipped past the checks would go on to
            // rewrite records and show up in the store comparison.
            imported = ImportEspa(*reinterpret_cast<const EspaLPImage*>(block.data()), 1, 1, 1);
        } else {
            imported = ImportRF(*reinterpret_cast<const LPImage*>(block.data()), 1, 1, 1);
        }
        EXPECT_FALSE(imported);
        EXPECT_EQ(StoreText(), before);
        // A running import reports its steps here, so an empty list shows that the refusal came
        // before the first step.
        EXPECT_TRUE(progress.texts.empty());
        // ASSERT, because the next lines index texts[0]. It leaves only this helper; the calling
        // test goes on with its next case.
        ASSERT_EQ(prompts.texts.size(), 1u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(prompts.texts[0].rfind("The image does not fit this master and was not imported: ", 0), 0u)
            << prompts.texts[0];
        // An empty `names` is found in every text, so callers passing "" check only the prefix
        // above.
        EXPECT_NE(prompts.texts[0].find(names), std::string::npos) << prompts.texts[0];
    }

    // Copies kImageSize bytes from the start of the image, so Image must be at least that large.
    template <class Image>
    static std::vector<uint8_t> Bytes(const Image& image) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
        return std::vector<uint8_t>(bytes, bytes + kImageSize);
    }

    std::string before;
};

// Random bytes behind the magic: refused in both layouts (the importer used to clamp the
// counts and create thousands of junk records).
TEST_F(ImportRefusalTest, RandomBytesBehindTheMagic) {
    std::mt19937 generator(40);  // a fixed seed: the same bytes every run
    std::vector<uint8_t> block(kImageSize);
    // The cast keeps the low 8 bits of each 32-bit number.
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(generator());
    // Without the right magic the import would stop earlier, with the "Fail to read" text, and the
    // range checks would never see the random bytes.
    std::memcpy(block.data(), &kImageMagic, sizeof kImageMagic);
    ExpectRefused(block, false, "");
    ExpectRefused(block, true, "");
}

// One damaged value in an otherwise empty image, for each field that is checked.
TEST_F(ImportRefusalTest, ValuesNoBuilderWrites) {
    // An empty `rf` or `espa` function means that the case does not apply to that layout and is
    // skipped there.
    struct Case {
        const char* names;
        std::function<void(ImageHeader&)> header;
        std::function<void(LPImage&)> rf;
        std::function<void(EspaLPImage&)> espa;
    };
    // Turns one generic lambda into an edit for each layout. Its body is compiled for both image
    // types, so it may use only fields they share.
    const auto both = [](auto f) {
        return std::make_pair(std::function<void(LPImage&)>(f), std::function<void(EspaLPImage&)>(f));
    };
    const auto header = [&](const char* names, std::function<void(ImageHeader&)> f) {
        const auto [rf, espa] = both([f](auto& image) { f(image.header); });
        return Case{names, f, rf, espa};
    };
    const auto tables = [&](const char* names, auto f) {
        const auto [rf, espa] = both(f);
        return Case{names, {}, rf, espa};
    };
    // Each text must name the slot and the bad value. In the holiday table the first index is the
    // month less one, and a byte holds two days, the odd one in the high half: day 31 of April is
    // [3][15] with 0x10, day 30 of February is [1][14] with 0x01.
    const std::vector<Case> cases = {
        tables("the rule count is 33", [](auto& i) { i.triggerCount = 33; }),
        tables("the badge count is 5001", [](auto& i) { i.badgeCount = 5001; }),
        tables("the device count is 4294967295", [](auto& i) { i.deviceCount = 0xFFFFFFFFu; }),
        header("time frame 2 starts at second 86401",
               [](ImageHeader& h) { h.timeZones[2] = PackTimeZone(86401, 86399, 1, 0); }),
        header("time frame 0 ends at second 90000",
               [](ImageHeader& h) { h.timeZones[0] = PackTimeZone(0, 90000, 1, 0); }),
        header("time frame 1 has day mask 128",
               [](ImageHeader& h) { h.timeZones[1] = PackTimeZone(0, 100, 0x80, 0); }),
        header("time frame 3 has holiday types 16",
               [](ImageHeader& h) { h.timeZones[3] = PackTimeZone(0, 100, 1, 0x10); }),
        header("marks day 31 of month 4", [](ImageHeader& h) { h.holidays[3][15] = 0x10; }),
        header("marks day 30 of month 2", [](ImageHeader& h) { h.holidays[1][14] = 0x01; }),
        header("marks day 32 of month 1", [](ImageHeader& h) { h.holidays[0][15] = 0x01; }),
        tables("input slot 31, which always stays free", [](auto& i) { i.inputs[31].inputNumber = 0; }),
        tables("input slot 4 has input number 33", [](auto& i) { i.inputs[4].inputNumber = 33; }),
        tables("input slot 5 has input number 1",
               [](auto& i) {
                   i.inputs[5].inputNumber = 1;
                   // The input number 1 is in range; the nonzero byte behind it is what has to be
                   // refused.
                   i.inputs[5].zero[1] = 7;
               }),
        tables("expiry slot 9 has 5 in its unused word", [](auto& i) { i.expiries[9].zero = 5; }),
        // Expiries no clock shows, read as "never expires" before.
        tables("expiry slot 1 holds 2025-13-01 00:00:00",
               [](auto& i) {
                   i.expiries[1].expiry = PackTime({2025, 13, 1, 0, 0, 0});
               }),
        tables("expiry slot 0 holds 2025-11-31 08:00:00",
               [](auto& i) {
                   i.expiries[0].expiry = PackTime({2025, 11, 31, 8, 0, 0});
               }),
        tables("expiry slot 2 holds 2025-02-29 08:00:00",
               [](auto& i) {
                   // 2025 is no leap year; 29 February 2024 is among the accepted edges below.
                   i.expiries[2].expiry = PackTime({2025, 2, 29, 8, 0, 0});
               }),
        tables("expiry slot 3 holds 2025-05-00 08:00:00",
               [](auto& i) {
                   i.expiries[3].expiry = PackTime({2025, 5, 0, 8, 0, 0});
               }),
        tables("expiry slot 4 holds 2025-05-01 31:00:00",
               [](auto& i) {
                   i.expiries[4].expiry = PackTime({2025, 5, 1, 31, 0, 0});
               }),
        tables("expiry slot 5 holds 2025-05-01 08:63:63",
               [](auto& i) {
                   i.expiries[5].expiry = PackTime({2025, 5, 1, 8, 63, 63});
               }),
        tables("rule slot 2 has event code 99",
               [](auto& i) {
                   // Puts slot 2 within the counted rules. The event code 14 case leaves the count
                   // at 0, so slots past the count are checked too.
                   i.triggerCount = 3;
                   i.triggers[2].event = 99;
               }),
        tables("rule slot 0 has event code 14", [](auto& i) { i.triggers[0].event = 14; }),
        Case{"badge 1 names expiry slot 128",
             {},
             [](LPImage& i) {
                 i.badgeCount = 2;
                 // 128 is neither a usable slot nor 255, the value that stands for no expiry.
                 i.badges[1].expirySlot = 128;
             },
             {}},
        Case{"pager slot 7 has 2 in its reserved bytes",
             {},
             {},
             [](EspaLPImage& i) { i.pagers[7].reserved[0] = 2; }},
    };
    for (const Case& c : cases) {
        if (c.rf) {
            // A fresh image for each case, so that one damaged value cannot hide behind another.
            auto image = NewImage<LPImage>();
            c.rf(*image);
            ExpectRefused(Bytes(*image), false, c.names);
        }
        if (c.espa) {
            auto image = NewImage<EspaLPImage>();
            c.espa(*image);
            ExpectRefused(Bytes(*image), true, c.names);
        }
    }
    // The edges themselves are images a builder makes.
    prompts.texts.clear();
    auto edge = NewImage<LPImage>();
    edge->triggerCount = kTriggerSlots;
    // Each value is the last one allowed: second 86400 passes where 86401 is refused, day mask
    // 0x7F where 0x80 is, holiday types 0x0F where 0x10 is.
    edge->header.timeZones[0] = PackTimeZone(86400, 86400, 0x7F, 0x0F);
    edge->header.holidays[1][14] = 0x10;  // 29 February
    // Slot 30 is the last that may be filled, as slot 31 has to stay free.
    edge->inputs[30].inputNumber = kInputAnyDevice;
    edge->expiries[0].expiry = PackTime({2024, 2, 29, 23, 59, 59});
    edge->expiries[1].expiry = PackTime({2063, 12, 31, 0, 0, 0});
    // The count covers every slot, so each needs a valid event and a time mask; a mask of 0 names
    // no frame and is refused.
    for (TriggerRecord& t : edge->triggers) {
        t.event = EVENT_BATTERY_LOW;
        t.timeZoneMask = kTimeZoneAlways;
    }
    EXPECT_TRUE(ImportRF(*edge, 0, 0, 0));
    // The streamed front() is evaluated only when the check fails, that is, when there is a text
    // to show.
    EXPECT_TRUE(prompts.texts.empty()) << prompts.texts.front();
}

// An image of the other layout, as the builders make it, is refused before the master's own
// rules and actions are deleted.
TEST_F(ImportRefusalTest, ImagesOfTheOtherLayout) {
    const uint32_t pager = MakeRecord(RecordType::Pager, 0x1234, "Nurse");
    const uint32_t espaRule = store.CreateRecord(RecordType::EspaTrigger);
    store.SetString(espaRule, Key::Master, std::to_string(espaMaster));
    store.SetString(espaRule, Key::Event, "1");
    store.SetString(espaRule, Key::EspaPagers, std::to_string(pager));
    const std::vector<uint8_t> espaImage = BuildBytes<CEspaLocalProcDB>(espaMaster);
    // The same image without pagers and rules: it must still be refused as an RF image when it
    // holds almost nothing.
    const std::vector<uint8_t> emptyEspaImage = [&] {
        std::vector<uint8_t> bytes = espaImage;
        auto& image = *reinterpret_cast<EspaLPImage*>(bytes.data());
        std::memset(image.pagers, 0, sizeof image.pagers);
        image.triggerCount = 0;
        return bytes;
    }();
    const std::vector<uint8_t> rfImage = BuildBytes<CLocalProcDB>(rfMaster);
    // The records served only to build the image. They go before the snapshot, which the refusals
    // below are compared with.
    store.DeleteObject(espaRule);
    store.DeleteObject(pager);
    before = StoreText();  // the builds' reads add the fields they miss

    ExpectRefused(espaImage, false, "input slot");
    ExpectRefused(emptyEspaImage, false, "input slot");
    // No field is named here, so any reason for the refusal will do.
    ExpectRefused(rfImage, true, "");
    // Each is taken by the layout it was built for.
    prompts.texts.clear();
    EXPECT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(rfImage.data()), 0, 0, 0));
    EXPECT_TRUE(ImportEspa(*reinterpret_cast<const EspaLPImage*>(espaImage.data()), 0, 0, 0));
    EXPECT_TRUE(prompts.texts.empty());
}

}  // namespace
