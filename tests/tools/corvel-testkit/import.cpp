// import-image: imports an image file into a store as if the device manager had read it back
// from the master.
#include "image/import.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/records.h"
#include "testkit.h"

namespace {

using namespace Ravik2;

struct CPrintProgress : IImportProgress {
    void ImportProgress(const std::string& text) override { std::cout << text << "\n"; }
};

// Keeps the last box's text. A question (what the import would change of the store) goes to
// the standard output and is answered Yes, as the command imports rules without the wizard's
// question; with CORVEL_IMPORT_ANSWER=no it is answered No.
struct CPrintPrompter : IPrompter {
    std::string last;
    void ShowMessage(const std::string& text, PromptIcon) override { last = text; }
    bool Ask(const std::string& question) override {
        std::cout << question << "\n";
        const char* answer = std::getenv("CORVEL_IMPORT_ANSWER");
        if (answer == nullptr || std::string(answer) != "no") return true;
        last = "import declined: nothing was changed";
        return false;
    }
};

int ImportImageCommand(const testkit::Args& args) {
    if (args.size() < 4)
        return testkit::Fail(
            "usage: import-image STORE MASTER_ID IMAGE OUT [--rules] [--badges] [--badge-names]");
    int rules = 0, badges = 0, names = 0;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--rules")
            rules = 1;
        else if (args[i] == "--badges")
            badges = 1;
        else if (args[i] == "--badge-names")
            names = 1;
        else
            return testkit::Fail("unknown option " + args[i]);
    }
    char* end = nullptr;
    const unsigned long master = std::strtoul(args[1].c_str(), &end, 10);
    if (args[1].empty() || *end != '\0' || master == 0 || master > 0xFFFFFFFFul)
        return testkit::Fail("bad master id " + args[1]);
    const auto masterId = static_cast<uint32_t>(master);

    CCache store;
    if (!store.Load(args[0]) || store.LoadFailed()) return testkit::Fail("cannot load store " + args[0]);
    std::ifstream in(args[2], std::ios::binary);
    if (!in) return testkit::Fail("cannot read image " + args[2]);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() != kImageSize)
        return testkit::Fail("image " + args[2] + " has " + std::to_string(image.size()) + " bytes, not " +
                             std::to_string(kImageSize));

    RavikNG::CReaderManager manager(store);
    manager.CreateDevice(masterId, 0);
    if (!manager.StoreLPImage(masterId, image.data(), image.size()))
        return testkit::Fail("record " + args[1] +
                             " is no RF reader or ESPA master the manager can hold an image for");

    CManagerImportDevices<RavikNG::CReaderManager> devices(manager);
    CPrintProgress progress;
    CPrintPrompter prompter;
    bool imported = false;
    if (store.IsProgramId(masterId, RecordType::Espa)) {
        CEspaLocalProcImport import(store, devices, &prompter, ImportPause());
        imported = import.ImportImage(masterId, rules, badges, names, &progress);
    } else {
        CLocalProcImport import(store, devices, &prompter, ImportPause());
        imported = import.ImportImage(masterId, rules, badges, names, &progress);
    }
    manager.Delete();
    if (!imported) return testkit::Fail(prompter.last);

    store.SetFileName(args[3]);
    if (!store.Save()) return testkit::Fail("cannot save " + args[3] + ": " + store.GetLastError());
    return 0;
}

testkit::CTestkitCommand importImage("import-image",
                                     "STORE MASTER_ID IMAGE OUT [--rules] [--badges] [--badge-names]",
                                     &ImportImageCommand);

}  // namespace
