#pragma once
// The devices page offscreen over the test's store: a sheet that creates new devices as the
// main sheet does (shell's AddNewDevice) and tells the page, short waits, and helpers to select
// rows and read the list.
#include <QTest>
#include <memory>

#include "comm/message.h"
#include "devices/devicelistmodel.h"
#include "devices/devicepage.h"
#include "devices_fixture.h"
#include "shell/newdevice.h"

namespace devicetest {

class CTestSheet : public ISheet {
public:
    CTestSheet(CCache& store, RavikNG::CReaderManager& manager) : m_store(store), m_manager(manager) {}
    void OnAddNewDevice(const NewDeviceRecord& record) override {
        AddNewDevice(m_store, m_manager, record, [this](uint32_t id, bool) {
            if (page) page->OnDeviceListChanged(id, RavikNG::kDeviceAdded);
        });
    }
    bool SaveDatabase() override {
        ++saves;
        return true;
    }
    CDevicePage* page = nullptr;
    int saves = 0;

private:
    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
};

// A device's GetParams reply, as it ends a synchronisation.
inline std::string GetParamsReply(const char* deviceId) {
    RavikNG::CKeyValueMessage reply;
    reply.SetName("Ravik");
    reply.SetString("DeviceId", deviceId);
    reply.SetType("GetParams");
    return reply.ToText();
}

class PageTest : public DeviceTest {
protected:
    // The page made and shown over the records made so far.
    void Open(const DevicePageTiming& timing = Quick()) {
        page = std::make_unique<CDevicePage>(Context());
        page->SetTiming(timing);
        page->SetSheet(&sheet);
        sheet.page = page.get();
        ASSERT_TRUE(page->CreatePageWindow());
        page->resize(CPropertyPage::kPageSize);
        page->show();
    }
    // Waits that never end during a test unless it lets them.
    static DevicePageTiming Quick() {
        DevicePageTiming timing;
        timing.refreshMs = timing.afterScanMs = timing.syncWaitMs = timing.syncShowMs = 3600 * 1000;
        timing.resetPauseMs = 0;
        timing.scanGapMs = 0;
        return timing;
    }
    void TearDown() override {
        sheet.page = nullptr;
        page.reset();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < page->Model()->rowCount(); ++row)
            names.push_back(page->Model()->Row(row).name);
        return names;
    }
    int RowOf(uint32_t id) const { return page->Model()->FindDeviceRow(id); }
    void Select(std::initializer_list<uint32_t> ids) { Select(std::vector<uint32_t>(ids)); }
    void Select(const std::vector<uint32_t>& ids) {
        page->List()->clearSelection();
        for (const uint32_t id : ids)
            page->List()->selectionModel()->select(page->Model()->index(RowOf(id), 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    CTestSheet sheet{store, manager};
    std::unique_ptr<CDevicePage> page;
};

}  // namespace devicetest
