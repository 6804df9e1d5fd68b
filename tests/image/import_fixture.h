#pragma once
// Helpers of the import tests: a store of the test's own, a device manager stand-in that holds
// one image per master, and recorders for the progress texts and message boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/records.h"
#include "core/storeread.h"
#include "image/espalayout.h"
#include "image/import.h"
#include "image/importui.h"
#include "image/layout.h"
#include "tests/support/global_store.h"

namespace importtest {

using namespace Ravik2;

// Removes every record of the store but a fresh System record.
inline void ClearStore(CCache& store) {
    testsupport::EmptyStore(store);
    store.CreateRecord(RecordType::System);
}

inline std::string StoreText(CCache& store) {
    std::string text;
    store.Serialize(text);
    return text;
}

class CFakeDevices : public IImportDevices {
public:
    std::map<uint32_t, std::vector<uint8_t>> rf, espa;
    std::vector<uint32_t> created;

    bool CopyRFReaderImage(uint32_t id, uint8_t* block) override { return Copy(rf, id, block); }
    bool CopyEspaImage(uint32_t id, uint8_t* block) override { return Copy(espa, id, block); }
    void CreateDevice(uint32_t id, int) override { created.push_back(id); }

    template <class Image>
    void Give(std::map<uint32_t, std::vector<uint8_t>>& to, uint32_t master, const Image& image) {
        static_assert(sizeof(Image) == kImageSize);
        to[master].assign(reinterpret_cast<const uint8_t*>(&image),
                          reinterpret_cast<const uint8_t*>(&image) + kImageSize);
    }

private:
    static bool Copy(std::map<uint32_t, std::vector<uint8_t>>& from, uint32_t id, uint8_t* block) {
        const auto it = from.find(id);
        if (it == from.end()) return false;
        std::memcpy(block, it->second.data(), kImageSize);
        return true;
    }
};

struct CProgressLog : IImportProgress {
    std::vector<std::string> texts;
    void ImportProgress(const std::string& text) override { texts.push_back(text); }
};

// Records the boxes and the questions; a question is answered with `answer`.
struct CPromptLog : IPrompter {
    std::vector<std::string> texts, questions;
    bool answer = true;
    void ShowMessage(const std::string& text, PromptIcon icon) override {
        EXPECT_EQ(icon, PromptIcon::Error);
        texts.push_back(text);
    }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
};

// A zeroed image with the magic.
template <class Image>
std::unique_ptr<Image> NewImage() {
    auto image = std::make_unique<Image>();
    std::memset(image.get(), 0, sizeof(Image));
    image->header.magic = kImageMagic;
    for (InputRecord& input : image->inputs) input.inputNumber = kInputUnused;
    // An ESPA image always holds the interface's built-in all-day zone in slot 0.
    if constexpr (std::is_same_v<Image, EspaLPImage>)
        image->header.timeZones[0] = PackTimeZone(0, 86399, 127, 0);
    return image;
}

// A record of the type with a "Neuron" and a "Name".
inline uint32_t MakeRecord(CCache& store, const char* type, uint64_t neuron, const std::string& name) {
    const uint32_t id = store.CreateRecord(type);
    if (neuron != 0) store.SetString(id, Key::Neuron, UInt64ToHex12(neuron));
    if (!name.empty()) store.SetString(id, Key::Name, name);
    return id;
}

// The bytes of the image a builder makes for the master.
template <class Builder>
std::vector<uint8_t> BuildBytes(uint32_t master, CCache& cache) {
    // A folder of this build's own: the round trips run in parallel processes.
    std::string folderTemplate =
        (std::filesystem::temp_directory_path() / "corvel-import-roundtrip-XXXXXX").string();
    if (::mkdtemp(folderTemplate.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    const std::filesystem::path folder = folderTemplate;
    Builder builder(cache);
    builder.SetImageFolder(folder.string());
    std::string error;
    const std::string path = builder.BuildImage(master, error);
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(path.empty()) << error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&builder.GetImage());
    return std::vector<uint8_t>(bytes, bytes + kImageSize);
}

// Fixture: a store of its own with one RF reader master (and one ESPA master) and no pauses.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStore();
        rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
        espaMaster = MakeRecord(RecordType::Espa, 0x0000E5A00001, "Master ESPA");
    }

    bool ImportRF(const LPImage& image, int rules, int badges, int names, uint32_t master = 0) {
        if (master == 0) master = rfMaster;
        devices.Give(devices.rf, master, image);
        CLocalProcImport import(store, devices, &prompts, ImportPause());
        return import.ImportImage(master, rules, badges, names, &progress);
    }
    bool ImportEspa(const EspaLPImage& image, int rules, int badges, int names) {
        devices.Give(devices.espa, espaMaster, image);
        CEspaLocalProcImport import(store, devices, &prompts, ImportPause());
        return import.ImportImage(espaMaster, rules, badges, names, &progress);
    }

    // The helpers above, on the fixture's store, which the imports fill.
    void ClearStore() { importtest::ClearStore(store); }
    std::string StoreText() { return importtest::StoreText(store); }
    uint32_t MakeRecord(const char* type, uint64_t neuron, const std::string& name) {
        return importtest::MakeRecord(store, type, neuron, name);
    }
    std::string Field(uint32_t id, const char* key) { return Text(store, id, key); }
    CDWordArray Ids(uint32_t id, const char* key) { return Ravik2::Ids(store, id, key); }
    CDWordArray OfType(const char* type) { return Ravik2::OfType(store, type); }
    CDWordArray RulesOf(uint32_t master) { return Triggers(store, master); }
    CDWordArray ActionsOf(uint32_t master) { return Outputs(store, master); }
    template <class Builder>
    std::vector<uint8_t> BuildBytes(uint32_t master) {
        return importtest::BuildBytes<Builder>(master, store);
    }

    CCache store;

    uint32_t rfMaster = 0;
    uint32_t espaMaster = 0;
    CFakeDevices devices;
    CProgressLog progress;
    CPromptLog prompts;
};

}  // namespace importtest
