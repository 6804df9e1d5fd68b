// The network scan dialog opened from the devices page, its replies passed on by the page as
// the sheet does: rows listed once with their colours, the checks of a row, Select All, OK and
// Enter, the devices created through the sheet; tamper mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <cstring>

#include "controls/iconbutton.h"
#include "devices/ipnetworkscan.h"
#include "page_fixture.h"

namespace devicetest {
namespace {

class ScanDialog : public PageTest {};

RavikNG::DeviceScanResult ScanReply(const char* id, const char* type, const char* ip, const char* host = "",
                                    uint32_t foreign = 0, uint32_t local = 0) {
    RavikNG::DeviceScanResult reply;
    std::strncpy(reply.DeviceId, id, 31);
    std::strncpy(reply.DeviceType, type, 31);
    std::strncpy(reply.DeviceIP, ip, 31);
    std::strncpy(reply.HostMAC, host, 31);
    std::strncpy(reply.SoftwareVersion, "4.7", 31);
    reply.ForeignServer = foreign;
    reply.LocalProc = local;
    return reply;
}

CIPNetworkScan& Scan(QDialog& d) {
    return static_cast<CIPNetworkScan&>(d);
}

TEST_F(ScanDialog, ScanChecksAndAddsThroughTheSheet) {
    Make(Type::RfReader, {{"Name", "Known"}, {"Neuron", "00A1B2C3D4E5"}, {"IpAdress", "10.0.0.5"}});
    Open();
    std::vector<std::string> boxes;
    OnNextModal([&](QDialog& d) {
        CIPNetworkScan& scan = Scan(d);
        EXPECT_EQ(page->OpenScanDialog(), &scan);
        EXPECT_EQ(d.windowTitle(), "Network Scan");
        EXPECT_FALSE(Child<QWidget>(&d, "tamperLine")->isVisible());
        // Show all: the stored reader is listed too.
        Child<QAbstractButton>(&d, "newAll")->click();
        const RavikNG::DeviceScanResult replies[] = {
            ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21", "", 0, 1),
            ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21", "", 0, 1),
            ScanReply("00:A1:B2:C3:D4:E5", Type::RfReader, "10.0.0.5"),
            ScanReply("00:11:22:33:44:02", Type::Espa, "10.0.0.22", "", 1),
            ScanReply("00:00:00:A1:B2:C3", Type::RfSlave, "10.0.0.30", "00:11:22:33:44:09"),
        };
        for (const auto& reply : replies) page->ForwardScanResult(reply);
        ASSERT_EQ(scan.Form().Rows().size(), 4u);
        EXPECT_EQ(Child<QLabel>(&d, "counter")->text(), "Device counter: 4");
        Screenshot(&d, "devices-scan");
        // Every column shows whole within the list, each cell's text within its column.
        auto* list = Child<QTableView>(&d, "devices");
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        for (int column = 0; column < list->model()->columnCount(); ++column)
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QString text = list->model()->index(row, column).data().toString();
                EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->columnWidth(column))
                    << text.toStdString();
            }
        // OK with nothing checked stays open.
        Child<QAbstractButton>(&d, "ok")->click();
        EXPECT_TRUE(d.isVisible());
        // Select All: the stored reader is refused once; the registered one is asked about.
        prompter.QueueAnswer(Controls::IDNO);
        Child<QAbstractButton>(&d, "selectAll")->click();
        boxes = prompter.TakeTexts();
        std::vector<bool> checked;
        for (const auto& row : scan.Form().Rows()) checked.push_back(row.checked);
        // (The refused OK sorted the rows: RF readers first, then the slave, then the ESPA.)
        EXPECT_EQ(checked, (std::vector<bool>{true, false, true, false}));
        // Enter is OK: the checked rows are collected.
        QTest::keyClick(scan.List(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    page->OnNetworkScan();
    EXPECT_EQ(boxes,
              (std::vector<std::string>{
                  "No selected Items", "Duplicate id, Device Known already uses this id.",
                  "00:11:22:33:44:02 is already registered by another ravik2 software. Are you sure you want "
                  "to proceed?"}));
    // The reader and the slave were created through the sheet (the slave's unknown master first),
    // listed, and the store saved once.
    const uint32_t reader = store.FindByNeuron(0x001122334401ULL);
    const uint32_t slave = store.FindByNeuron(0xA1B2C3ULL);
    const uint32_t master = store.FindByNeuron(0x001122334409ULL);
    ASSERT_NE(reader, 0u);
    ASSERT_NE(slave, 0u);
    ASSERT_NE(master, 0u);
    EXPECT_EQ(Field(reader, "IpAdress"), "10.0.0.21");
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(master));
    EXPECT_GE(RowOf(reader), 0);
    EXPECT_EQ(RowOf(slave), RowOf(master) + 1);
    EXPECT_EQ(sheet.saves, 1);
    EXPECT_EQ(page->OpenScanDialog(), nullptr);
}

// After a network scan the list is read again once the short wait has passed.
TEST_F(ScanDialog, ListReadAgainAfterAScan) {
    DevicePageTiming timing = Quick();
    timing.afterScanMs = 10;
    Open(timing);
    OnNextModal([&](QDialog& d) {
        page->ForwardScanResult(ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21"));
        EXPECT_TRUE(Scan(d).CheckRow(0, true));
        Child<QAbstractButton>(&d, "ok")->click();
    });
    page->OnNetworkScan();
    const uint32_t reader = store.FindByNeuron(0x001122334401ULL);
    ASSERT_NE(reader, 0u);
    store.SetString(reader, "Name", "Front");
    ASSERT_TRUE(WaitUntil([&] { return Names() == std::vector<std::string>{"Front"}; }, 30000));
}

// The devices of one selection are listed by one refill after the last one, and saved once.
TEST_F(ScanDialog, UnknownTypeInTheSelectionIsReportedOnce) {
    Open();
    QSignalSpy resets(page->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(page->Model(), &QAbstractItemModel::rowsInserted);
    page->AddScannedDevices({{"00:11:22:33:44:01", "10.0.0.21", Type::RfReader},
                             {"00:11:22:33:44:05", "10.0.0.25", "Toaster"},
                             {"00:11:22:33:44:06", "10.0.0.26", Type::Espa}},
                            false);
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{" Fail to add device. Unknown program id (Toaster)"});
    EXPECT_NE(store.FindByNeuron(0x001122334401ULL), 0u);
    EXPECT_NE(store.FindByNeuron(0x001122334406ULL), 0u);
    EXPECT_EQ(sheet.saves, 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_GE(page->Model()->FindDeviceRow(store.FindByNeuron(0x001122334401ULL)), 0);
    EXPECT_GE(page->Model()->FindDeviceRow(store.FindByNeuron(0x001122334406ULL)), 0);
}

TEST_F(ScanDialog, TamperMode) {
    Open();
    OnNextModal([&](QDialog& d) {
        CIPNetworkScan& scan = Scan(d);
        EXPECT_EQ(d.windowTitle(), "Identify with Tamper");
        EXPECT_TRUE(Child<QWidget>(&d, "tamperLine")->isVisible());
        page->ForwardScanResult(ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21"));
        page->ForwardScanResult(
            ScanReply("00:00:00:A1:B2:C3", Type::RfSlave, "10.0.0.30", "00:11:22:33:44:09"));
        EXPECT_EQ(scan.Form().Rows().size(), 2u);
        Screenshot(&d, "devices-scan-tamper");
        Child<QAbstractButton>(&d, "newAll")->click();
        EXPECT_TRUE(scan.Form().Rows().empty());
        EXPECT_EQ(Child<QLabel>(&d, "counter")->text(), "Device counter: 0");
        // Closing the window adds nothing.
        d.reject();
    });
    page->OnTamperIdentify();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Press the reader tamper again to get device information"});
    EXPECT_EQ(sheet.saves, 0);
}

// A click on a column header sorts by it, a second click the other way round.
TEST_F(ScanDialog, HeaderClickSorts) {
    Open();
    std::vector<std::string> ascending, descending;
    OnNextModal([&](QDialog& d) {
        CIPNetworkScan& scan = Scan(d);
        page->ForwardScanResult(ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21"));
        page->ForwardScanResult(ScanReply("00:11:22:33:44:02", Type::Espa, "10.0.0.22"));
        page->ForwardScanResult(
            ScanReply("00:00:00:A1:B2:C3", Type::IoUnit, "10.0.0.30", "00:11:22:33:44:09"));
        QHeaderView* header = scan.List()->horizontalHeader();
        const auto programs = [&scan] {
            std::vector<std::string> texts;
            for (const auto& row : scan.Form().Rows()) texts.push_back(row.programText);
            return texts;
        };
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        ascending = programs();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        descending = programs();
        EXPECT_EQ(scan.List()->model()->index(0, 2).data().toString().toStdString(), descending.front());
    });
    page->OnNetworkScan();
    EXPECT_EQ(ascending, (std::vector<std::string>{"ESPA Device", "I/O Unit Bus", "RF Reader IP"}));
    EXPECT_EQ(descending, (std::vector<std::string>{"RF Reader IP", "I/O Unit Bus", "ESPA Device"}));
}

TEST_F(ScanDialog, AccessibleNames) {
    Open();
    OnNextModal([&](QDialog& d) {
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "devices")), "Network Scan");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "newAll")), " Show All Readers");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "selectAll")), " Select All");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "ok")), " Ok");
    });
    page->OnNetworkScan();
}

// The new/all and select-all buttons are two-state icon buttons: each press latches or
// releases them and changes their text (and name); Space on a focused one presses it.
TEST_F(ScanDialog, TwoStateButtons) {
    Open();
    OnNextModal([&](QDialog& d) {
        auto* newAll = Child<CIconButton>(&d, "newAll");
        auto* selectAll = Child<CIconButton>(&d, "selectAll");
        EXPECT_FALSE(newAll->GetCheck());
        newAll->click();
        EXPECT_TRUE(newAll->GetCheck());
        EXPECT_EQ(AccessibleName(newAll), " Show New Readers");
        newAll->setFocus();
        QTest::keyClick(newAll, Qt::Key_Space);
        EXPECT_FALSE(newAll->GetCheck());
        EXPECT_EQ(AccessibleName(newAll), " Show All Readers");
        selectAll->click();
        EXPECT_TRUE(selectAll->GetCheck());
        EXPECT_EQ(AccessibleName(selectAll), "  Unselect All");
        Screenshot(&d, "devices-scan-buttons");
    });
    page->OnNetworkScan();
}

// Tab leaves the list for the buttons and comes round to the list again; Shift+Tab goes back;
// a button with the focus shows its mark.
TEST_F(ScanDialog, TabWalksFromTheListToTheButtons) {
    CIPNetworkScan scan(Context());
    scan.SetScanGap(0);
    scan.show();
    scan.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scan));
    scan.OnDeviceReport(ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21"));
    scan.OnDeviceReport(ScanReply("00:11:22:33:44:02", Type::RfReader, "10.0.0.22"));
    auto* ok = Child<CIconButton>(&scan, "ok");
    const QImage plain = ok->grab().toImage();
    scan.List()->setFocus(Qt::OtherFocusReason);
    const auto press = [](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
    };
    EXPECT_EQ(press(Qt::NoModifier), "newAll");
    EXPECT_EQ(press(Qt::NoModifier), "selectAll");
    EXPECT_EQ(press(Qt::NoModifier), "ok");
    EXPECT_NE(ok->grab().toImage(), plain);  // the focus mark
    Screenshot(&scan, "devices-scan-ok-focus");
    EXPECT_EQ(press(Qt::NoModifier), "devices");
    EXPECT_EQ(press(Qt::ShiftModifier), "ok");
    EXPECT_EQ(press(Qt::ShiftModifier), "selectAll");
}

// A taller or shorter dialog gives the list the height of whole rows, 20 pixels above the
// dialog's bottom; its left edge, top and width stay.
TEST_F(ScanDialog, ListFollowsTheDialogsHeight) {
    Open();
    OnNextModal([&](QDialog& d) {
        QTableView* list = Scan(d).List();
        const QRect before = list->geometry();
        const int row = list->verticalHeader()->defaultSectionSize();
        for (const int height : {420, 700, 260}) {
            d.resize(d.width() + 40, height);
            const QRect now = list->geometry();
            EXPECT_EQ(now.topLeft(), before.topLeft()) << height;
            EXPECT_EQ(now.width(), before.width()) << height;
            EXPECT_LT(now.bottom(), height - 20) << height;
            EXPECT_GE(now.bottom() + row, height - 20) << height;  // one row more would not fit
        }
        d.resize(d.width(), 700);
        Screenshot(&d, "devices-scan-tall");
    });
    page->OnNetworkScan();
}

// With an RF reader type filter the dialog lists only RF reader masters in the reader-filter
// layout ("IP", no master MAC, "Show Slaves" in scan mode); the hidden filter box turns it off.
TEST_F(ScanDialog, ReaderFilterLayout) {
    CIPNetworkScan scan(Context());
    scan.SetTypeFilter(Type::RfReader);
    scan.SetScanGap(0);
    scan.show();
    const auto headers = [&scan] {
        std::vector<std::string> texts;
        for (int c = 0; c < scan.List()->model()->columnCount(); ++c)
            texts.push_back(scan.List()->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        return texts;
    };
    EXPECT_EQ(headers(), (std::vector<std::string>{"Device Id", "IP", "Program ID", "Version", "Comment"}));
    EXPECT_TRUE(Child<QWidget>(&scan, "showSlaves")->isVisible());
    EXPECT_FALSE(Child<QWidget>(&scan, "filterByType")->isVisible());
    scan.OnDeviceReport(ScanReply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21", "", 0, 1));
    scan.OnDeviceReport(ScanReply("00:11:22:33:44:02", Type::Espa, "10.0.0.22"));
    ASSERT_EQ(scan.Form().Rows().size(), 1u);
    EXPECT_EQ(scan.List()->model()->index(0, 4).data().toString(), "LC");
    Screenshot(&scan, "devices-scan-reader-filter");

    Child<QCheckBox>(&scan, "filterByType")->setChecked(false);
    EXPECT_EQ(headers().size(), 6u);
    EXPECT_EQ(headers()[1], "Master IP");
    EXPECT_FALSE(Child<QWidget>(&scan, "showSlaves")->isVisible());
    scan.OnDeviceReport(ScanReply("00:11:22:33:44:02", Type::Espa, "10.0.0.22"));
    EXPECT_EQ(scan.Form().Rows().size(), 1u);
}

}  // namespace
}  // namespace devicetest
