// Test kit commands of the core services: passwords, texts and network adapters.
#include <cstdio>
#include <cstdlib>

#include "core/crypto.h"
#include "core/netutil.h"
#include "core/texts.h"
#include "testkit.h"

namespace {

int EncryptPasswordCmd(const testkit::Args& args) {
    if (args.size() != 1) return testkit::Fail("encrypt-password needs one TEXT");
    std::string stored = Ravik2::EncryptPassword(args[0]);
    if (stored.empty() && !args[0].empty()) return testkit::Fail("encryption failed");
    std::printf("%s\n", stored.c_str());
    return 0;
}

int DecryptPasswordCmd(const testkit::Args& args) {
    if (args.size() != 1) return testkit::Fail("decrypt-password needs one TEXT");
    std::printf("%s\n", Ravik2::DecryptPassword(args[0]).c_str());
    return 0;
}

int TextCmd(const testkit::Args& args) {
    if (args.size() != 1) return testkit::Fail("text needs one ID");
    char* end = nullptr;
    long id = std::strtol(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != '\0') return testkit::Fail("ID must be a decimal number: " + args[0]);
    std::string text = GetResourceString(static_cast<int>(id));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int AdaptersCmd(const testkit::Args& args) {
    if (!args.empty()) return testkit::Fail("adapters takes no arguments");
    std::vector<Ravik2::CNetAdapter> adapters;
    Ravik2::GetAdapters(adapters);
    for (const auto& a : adapters)
        std::printf("%s %s %s %s %s\n", a.name.c_str(), a.ip.c_str(), a.mask.c_str(), a.gateway.c_str(),
                    a.mac.c_str());
    return 0;
}

testkit::CTestkitCommand encryptCmd("encrypt-password", "TEXT", &EncryptPasswordCmd);
testkit::CTestkitCommand decryptCmd("decrypt-password", "TEXT", &DecryptPasswordCmd);
testkit::CTestkitCommand adaptersCmd("adapters", "(one line per adapter: name address mask gateway MAC)",
                                     &AdaptersCmd);
testkit::CTestkitCommand textCmd("text", "ID  (the text in the current directory, no line end added)",
                                 &TextCmd);

}  // namespace
