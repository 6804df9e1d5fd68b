#pragma once
// The rules page in the main sheet, inside a test's network namespace: a master played by the
// device simulator at the far end of a veth link whose MAC is the master's Neuron, the device's
// TFTP service (the python responder, or tftpd-hpa), the sheet with the rules page in slot 4 over
// a store of its own, a scratch folder as the current directory, and the page's Download LP looks
// and log lines recorded.
#include <QTemporaryDir>
#include <mutex>

#include "comm/tftp_test_util.h"
#include "comm/tftpsocket.h"
#include "net/simulator.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"
#include "shell/shell_fixture.h"
#include "support/wait_until.h"
#include "trigger_page_fixture.h"

namespace sheettest {

using Look = CDownloadLP::State;
using testsupport::WaitUntil;
constexpr const char* kMasterMac = "00:11:22:33:44:55";

struct SheetSite {
    explicit SheetSite(nettest::CNetBench& net) : link(net) {}
    ~SheetSite() {
        if (sheet) sheet->OnDestroy();
        sheet.reset();
        Ravik2::SetDebugOutputSink({});
    }

    // The master ("Ravik RF RDR" or "Ravik ESPA"), its simulator with extra configuration
    // (", \"local_proc\": 0"), and its TFTP service: the responder with its arguments, or
    // tftpd-hpa (and the sockets client) when tftpd is set.
    bool Start(const std::string& type, const std::string& simExtra = "",
               const std::vector<std::string>& responder = {}, bool tftpd = false) {
        if (!link.Link(kMasterMac)) return false;
        const std::string config = std::string(R"({"devices": [{"id": ")") + kMasterMac + R"(", "type": ")" +
                                   type + R"(", "ip": ")" + tftptest::kDeviceIp + "\"" + simExtra + "}]}";
        if (!sim.Start(link.Device(), config)) return false;
        if (tftpd ? !StartTftpd() : !tftp.Start(link.Device(), link.Root().string(), responder)) return false;
        store.CreateRecord("System");
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        store.SetString(1, "CurrentUser", "Admin");
        store.CreateDefaultTimeZone();
        master = pagetest::Make(store, type,
                                {{"Name", "Master"},
                                 {"Neuron", "001122334455"},
                                 {"IpAdress", tftptest::kDeviceIp},
                                 {"UseDhcp", "0"},
                                 {"OutputCount", "4"}});
        Ravik2::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(logMutex);
            log.push_back(line);
        });
        manager.SetTiming(shelltest::ShortTiming());
        if (tftpd) manager.SetTftpClientFactory(SocketClients);
        return true;
    }
    // Opens the sheet with the rules page in slot 4 and shows the page.
    bool Open(int resetMs = 300, int guardMs = 20000) {
        app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
        sheet = std::make_unique<CLCPropertySheet>(store, manager, prompter, *app);
        page = new CTriggerPage(PageContext{store, manager, prompter, choosers});
        sheet->SetPage(kRulesPageIndex, page);
        if (!sheet->OnInitDialog()) return false;
        sheet->show();
        if (!QTest::qWaitForWindowExposed(sheet.get()) || !sheet->SetActivePage(kRulesPageIndex))
            return false;
        page->Download().SetImageFolder(images.path().toStdString());
        page->Download().SetTimes(resetMs, guardMs);
        QObject::connect(&page->Download(), &CDownloadLP::stateChanged,
                         [this](Look look) { looks.push_back(look); });
        return true;
    }
    bool WaitForLook(Look look, int ms = 60000) {
        return WaitUntil([&] { return page->Download().GetState() == look; }, ms);
    }
    bool Logged(const std::string& text) {
        std::lock_guard<std::mutex> guard(logMutex);
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string Caption() const { return page->DownloadButton()->text().toStdString(); }
    std::vector<std::string> Boxes() { return prompter.TakeTexts(); }
    // A rule and an action of the master that every check passes.
    void ReadyRules(bool espa) {
        const uint32_t badge = pagetest::Make(store, "RavikBadge", {{"Name", "Badge"}});
        Fields rule{{"Objects", std::to_string(badge)}};
        if (!espa) rule.push_back({"Outputs", std::to_string(pagetest::MakeAction(store, master, {}))});
        pagetest::MakeRule(store, master, rule, espa);
    }

    using Fields = pagetest::Fields;
    tftptest::DeviceLink link;
    nettest::CSimulator sim;
    tftptest::TftpResponder tftp;
    nettest::CProcess tftpd;
    shelltest::CScratch scratch;
    QTemporaryDir images;
    testsupport::CScriptedPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager{store};
    std::unique_ptr<CCorvelApp> app;
    std::unique_ptr<CLCPropertySheet> sheet;
    CTriggerPage* page = nullptr;
    ChooserFactory choosers;  // what the rule tables' choosers are made by; set before Open
    uint32_t master = 0;
    std::vector<Look> looks;
    std::mutex logMutex;
    std::vector<std::string> log;

private:
    bool StartTftpd() {
        tftpd = link.Device().Spawn({"in.tftpd", "-4", "-L", "-c", "-p", "-u", "root", "-s", "-a",
                                     std::string(tftptest::kDeviceIp) + ":69", link.Root().string()});
        if (!tftpd.Running()) return false;
        Ravik2::CWinSocketTFTPClient probe;  // ready once a read of a missing file is refused
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 100;
        policy.printDone = false;
        probe.SetReadPolicy(policy);
        for (int i = 0; i < 30; ++i)
            if (!probe.StartRead("probe", tftptest::kDeviceIp, 69) &&
                std::string(probe.GetLastError()).rfind("#1:", 0) == 0)
                return true;
        return false;
    }
    static std::unique_ptr<Ravik2::CTFTPClient> SocketClients(uint32_t device, const std::string& mac,
                                                              const std::string& ip, uint16_t port) {
        auto client = std::make_unique<Ravik2::CWinSocketTFTPClient>();
        if (client->SetClient(device, mac.c_str(), ip.c_str(), port) != Ravik2::TFTP_OPEN_OK ||
            client->Open() != Ravik2::TFTP_OPEN_OK)
            return nullptr;
        return client;
    }
};

}  // namespace sheettest
