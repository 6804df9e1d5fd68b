#pragma once
// The rule tables' test site: a store with two RF-reader masters A and B and their slaves, two
// standalone LF devices, an ESPA master, a time frame and badges; and a rule table in a dialog
// that loads rows as the rules page does, with a scripted prompter and the page's signals
// recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/manager_fixture.h"
#include "comm/readermanager.h"
#include "controls/listexiconbutton.h"
#include "core/cache.h"
#include "core/records.h"
#include "rules/listctrlespas.h"
#include "rules/listctrltriggers.h"
#include "rules_fixture.h"
#include "support/global_store.h"
#include "support/scripted_prompter.h"

namespace rulestest {

using managertest::Ids;
using rulestest::Field;
using rulestest::Fields;
using rulestest::Make;

// The installation every rule table test starts from.
struct Site {
    uint32_t readerA = 0, slaveA = 0, irA = 0, rduA = 0, proxA = 0, wiegandA = 0, ioA = 0, lfmA = 0, lfsA = 0;
    uint32_t readerB = 0, irB = 0, proxB = 0;
    uint32_t lf1 = 0, lf2 = 0, espa = 0;
    uint32_t badge = 0, allBadges = 0, emptyGroup = 0, timeFrame = 0;

    static Site Make(CCache& store, const std::string& user = "Admin") {
        using namespace Ravik2::RecordType;
        rulestest::FreshStore(store, user);
        Site s;
        s.timeFrame = rulestest::Make(store, TimeZone,
                                      {{"Name", "Default"},
                                       {"TimeStart", "0"},
                                       {"TimeEnd", "86399"},
                                       {"Days", "127"},
                                       {"Holidays", "0"}});
        s.readerA = rulestest::Make(store, RfReader, {{"Name", "Reader A"}});
        auto slave = [&](const char* type, const char* name, uint32_t master) {
            return rulestest::Make(store, type, {{"Name", name}, {"MasterId", std::to_string(master)}});
        };
        s.slaveA = slave(RfSlave, "Slave A", s.readerA);
        s.irA = slave(IrReader, "IR A", s.readerA);
        s.rduA = slave(Rdu, "RDU A", s.readerA);
        s.proxA = slave(Proximity, "Prox A", s.readerA);
        s.wiegandA = slave(WiegandIf, "Wiegand A", s.readerA);
        s.ioA = slave(IoUnit, "IO A", s.readerA);
        s.lfmA = slave(LfMaster, "LFM A", s.readerA);
        s.lfsA = slave(LfSlave, "LFS A", s.readerA);
        s.readerB = rulestest::Make(store, RfReader, {{"Name", "Reader B"}});
        s.irB = slave(IrReader, "IR B", s.readerB);
        s.proxB = slave(Proximity, "Prox B", s.readerB);
        s.lf1 = rulestest::Make(store, Lf, {{"Name", "LF One"}});
        s.lf2 = rulestest::Make(store, Lf, {{"Name", "LF Two"}});
        s.espa = rulestest::Make(store, Espa, {{"Name", "Pager Hub"}});
        s.badge = rulestest::Make(store, Badge, {{"Name", "Badge 1"}, {"Neuron", "000000000101"}});
        s.allBadges =
            rulestest::Make(store, Group, {{"Name", "All Badges"}, {"MembersPID", Badge}, {"IsAll", "1"}});
        s.emptyGroup = rulestest::Make(store, Group, {{"Name", "No Badges"}, {"MembersPID", Badge}});
        return s;
    }
};

// A rule record of the master with the usual defaults; fields override them.
inline uint32_t MakeRule(CCache& store, uint32_t master, const Fields& fields, bool espa = false) {
    const uint32_t id =
        store.CreateRecord(espa ? Ravik2::RecordType::EspaTrigger : Ravik2::RecordType::Trigger);
    Fields all = {{"Master", std::to_string(master)}, {"TimeZone", "2"}};
    all.insert(all.end(), fields.begin(), fields.end());
    for (const auto& [key, value] : all) store.SetString(id, key, value);
    return id;
}

inline constexpr QSize kTableSize(700, 300);

// A rule table in a dialog over the test's store, filled as the rules page fills it; its badge
// and pager choosers are made by choosers (none when empty).
template <class Table>
struct TableDialog {
    TableDialog(CCache& store, uint32_t master, const std::string& user = "Admin",
                QSize tableSize = kTableSize, ChooserFactory choosers = {})
        : store(store) {
        dialog = std::make_unique<QDialog>();
        dialog->resize(tableSize.width() + 20, tableSize.height() + 20);
        table = new Table(PageContext{store, manager, prompter, std::move(choosers)}, dialog.get());
        table->setGeometry(10, 10, tableSize.width(), tableSize.height());
        table->InitList();
        table->SetMaster(master);
        table->SetLoginUser(user);
        QObject::connect(table, &CRuleTableBase::listLabelEdited,
                         [this](uint32_t id) { pageMessages.push_back("edited " + std::to_string(id)); });
        QObject::connect(table, &CRuleTableBase::reloadActions, [this] { pageMessages.push_back("reload"); });
    }

    // Appends a row for the record: its controls, its item data, its values.
    int Add(uint32_t record) {
        const int row =
            table->InsertItem(table->GetItemCount(), QString::fromStdString(Field(store, record, "Name")));
        if (row < 0) return row;
        table->CreateRowControls(row);
        table->SetItemData(row, record);
        table->LoadRow(row);
        return row;
    }
    void Show() {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    QWidget* Viewport() const { return table->viewport(); }
    CListEXIconButton* Button(int row, int column) const { return table->GetRowButton(row, column); }
    std::string Text(int row, int column) const { return table->GetItemText(row, column).toStdString(); }
    const Rules::RuleRow& Row(int row) const { return table->RowValues(row); }
    // What an in-cell editor reports when its edit ends.
    void EndEdit(int row, int column, const QString& text, int itemData = -1,
                 std::vector<uint32_t> ids = {}) {
        CCellEditEnd edit;
        edit.row = row;
        edit.column = column;
        edit.text = text;
        edit.itemData = itemData;
        edit.ids = std::move(ids);
        emit table->endLabelEdit(edit);
    }
    int Save(int row, bool ask, CDWordArray* unused = nullptr) {
        CDWordArray none;
        return table->SaveRow(row, unused ? *unused : none, ask ? 1 : 0);
    }
    // The texts of the boxes shown so far, then forgets them.
    std::vector<std::string> Boxes() { return prompter.TakeTexts(); }

    CCache& store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    std::vector<std::string> pageMessages;  // the signals the rules page heard
    std::unique_ptr<QDialog> dialog;
    Table* table = nullptr;
};

using RfDialog = TableDialog<CListCtrlTriggers>;
using EspaDialog = TableDialog<CListCtrlEspas>;

using rulestest::Settle;

// Types the text into the widget character by character, as a keyboard would (also characters
// that have no key of their own).
inline void TypeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &release);
    }
}

// Acts on the modal window that the next call opens, once it is up (the window may first take
// a while to build; the wait ends after 30 s with a failure).
inline void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 3000) return;
        timer->stop();
        timer->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no modal window came up";
            return;
        }
        act(modal);
    });
    timer->start(10);
}

// Acts on a modal window if one is up when the queued work runs (for presses that should open none).
inline void IfModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
    });
}

}  // namespace rulestest
