#pragma once
// The rules page with its Download LP button watched: the looks it takes, the log lines, the
// boxes; the master made reachable (an address and a device object) so that a request can be
// sent, which, with no threads running, nothing answers but the test.
#include <QTemporaryDir>
#include <algorithm>

#include "support/wait_until.h"
#include "trigger_page_fixture.h"

namespace pagetest {

using Look = CDownloadLP::State;
using testsupport::WaitUntil;

class DownloadLP : public RulesPage {
protected:
    void SetUp() override {
        RulesPage::SetUp();
        Ravik2::SetDebugOutputSink([this](const std::string& line) { log.push_back(line); });
    }
    // The master has an address and its device object, so that the request can be sent (and,
    // with no threads running, is never answered).
    CTriggerPage& OpenForDownload(uint32_t master, int resetMs = 60000, int guardMs = 60000,
                                  bool reachable = true) {
        if (master != 0 && reachable) MakeReachable(master);
        Open();
        page->Download().SetImageFolder(folder.path().toStdString());
        page->Download().SetTimes(resetMs, guardMs);
        QObject::connect(&page->Download(), &CDownloadLP::stateChanged,
                         [this](Look look) { looks.push_back(look); });
        Choose(master);
        plainWidth = page->DownloadButton()->width();
        return *page;
    }
    // A rule of an RF reader master that every check passes: a badge, an action, a time frame.
    uint32_t ReadyRule(uint32_t master, const std::string& name = "Ready") {
        const uint32_t badge = Make(store, "RavikBadge", {{"Name", "Badge " + name}, {"Neuron", ""}});
        const uint32_t action = MakeAction(store, master, {{"Name", "Action " + name}});
        return MakeRule(
            store, master,
            {{"Name", name}, {"Objects", std::to_string(badge)}, {"Outputs", std::to_string(action)}});
    }
    uint32_t ReadyEspaRule(uint32_t master, int n, const std::string& timeFrames = "2") {
        const uint32_t badge = Make(store, "RavikBadge", {{"Name", "Pager badge " + std::to_string(n)}});
        return MakeRule(store, master,
                        {{"Name", "Espa " + std::to_string(n)},
                         {"Objects", std::to_string(badge)},
                         {"TimeZone", timeFrames}},
                        true);
    }
    void MakeReachable(uint32_t master) {
        store.SetString(master, "IpAdress", "192.0.2.10");
        store.SetString(master, "UseDhcp", "0");
        manager.CreateDevice(master, 1);
    }
    std::string Caption() { return page->DownloadButton()->text().toStdString(); }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    bool WaitFor(Look look) {
        return WaitUntil([&] { return page->Download().GetState() == look; });
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void Result(uint32_t device, uint32_t step, uint32_t result, const char* text = "") {
        RavikNG::StepResult record;
        record.step = step;
        record.result = result;
        std::snprintf(record.text, sizeof record.text, "%s", text);
        page->OnDownloadResult(device, record);
    }

    QTemporaryDir folder;
    std::vector<Look> looks;
    std::vector<std::string> log;
    int plainWidth = 0;
};

}  // namespace pagetest
