#pragma once
// The action table's test site: an RF-reader master with slaves of every kind that matters to the
// ports (LED devices, an RDU, a Wiegand proximity reader, I/O units with 4 and 2 outputs, one with
// an absurd output count), a second master, a rule, and an action table in a dialog filled as the
// rules page fills it, with a scripted prompter and the page's signals recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/manager_fixture.h"
#include "comm/readermanager.h"
#include "controls/controls_fixture.h"
#include "controls/lsedit.h"
#include "core/cache.h"
#include "core/records.h"
#include "rule_fixture.h"
#include "rules/listctrloutputs.h"
#include "support/global_store.h"
#include "support/scripted_prompter.h"

namespace actiontest {

using rulestest::Field;
using rulestest::Fields;
using rulestest::Make;

inline std::string Ids(const CDWordArray& ids) {
    return IdListText(ids);
}

struct Site {
    uint32_t master = 0, lfm1 = 0, lfm2 = 0, prox = 0, rdu = 0, wiegand = 0, io4 = 0, io2 = 0, huge = 0;
    uint32_t other = 0, rule = 0, frame = 0;

    static Site Make(CCache& store, const std::string& user = "Admin") {
        using namespace Ravik2::RecordType;
        rulestest::FreshStore(store, user);
        Site s;
        s.frame =
            actiontest::Make(store, TimeZone, {{"Name", "Default"}, {"TimeEnd", "86399"}, {"Days", "127"}});
        s.master = actiontest::Make(store, RfReader, {{"Name", "Reader"}, {"OutputCount", "4"}});
        auto slave = [&](const char* type, const char* name, const char* outputs) {
            return actiontest::Make(
                store, type,
                {{"Name", name}, {"MasterId", std::to_string(s.master)}, {"OutputCount", outputs}});
        };
        s.lfm1 = slave(LfMaster, "LF One", "8");
        s.lfm2 = slave(LfMaster, "LF Two", "8");
        s.prox = slave(Proximity, "Prox", "4");
        s.rdu = slave(Rdu, "Display", "4");
        s.wiegand = slave(ProximityWiegand, "Wiegand", "4");
        s.io4 = slave(IoUnit, "IO Four", "4");
        s.io2 = slave(IoUnit, "IO Two", "2");
        s.huge = slave(IoUnit, "IO Huge", "4000000000");
        s.other = actiontest::Make(store, RfReader, {{"Name", "Other"}, {"OutputCount", "4"}});
        s.rule =
            actiontest::Make(store, Trigger, {{"Name", "Rule One"}, {"Master", std::to_string(s.master)}});
        return s;
    }
};

// The defaults with the fields put over them (a field of the same key replaces its default).
inline Fields WithDefaults(Fields all, const Fields& fields) {
    for (const auto& field : fields) {
        bool replaced = false;
        for (auto& existing : all)
            if (existing.first == field.first) existing.second = field.second, replaced = true;
        if (!replaced) all.push_back(field);
    }
    return all;
}

// An action of the master with the page's defaults; fields override them.
inline uint32_t MakeAction(CCache& store, uint32_t master, const Fields& fields) {
    const Fields defaults = {{"Name", "Action"},
                             {"Master", std::to_string(master)},
                             {"TimeZone", "2"},
                             {"Port", "0"},
                             {"Action", "255"},
                             {"Duration", "5"},
                             {"Devices", std::to_string(master)}};
    return Make(store, Ravik2::RecordType::Output, WithDefaults(defaults, fields));
}

using rulestest::Settle;

// The action table in a dialog over the test's store, filled as the rules page fills it.
struct ActionDialog {
    ActionDialog(CCache& store, uint32_t master, const std::string& user = "Admin") : store(store) {
        dialog = std::make_unique<QDialog>();
        dialog->resize(780, 320);
        table = new CListCtrlOutputs(PageContext{store, manager, prompter}, dialog.get());
        table->setGeometry(10, 10, 760, 300);
        table->InitList();
        table->SetMaster(master);
        table->SetLoginUser(user);
        QObject::connect(table, &CListCtrlOutputs::listLabelEdited,
                         [this](uint32_t id) { pageMessages.push_back("edited " + std::to_string(id)); });
        QObject::connect(table, &CListCtrlOutputs::reloadActions,
                         [this] { pageMessages.push_back("reload"); });
    }

    int Add(uint32_t record) {
        const int row = table->InsertItem(table->GetItemCount(), {});
        if (row < 0) return row;
        table->CreateRowControls(row);
        table->SetItemData(row, record);
        table->LoadRow(row);
        return row;
    }
    void Show() { ctest::ShowActive(dialog.get()); }
    std::string Text(int row, int column) const { return table->GetItemText(row, column).toStdString(); }
    const ActionRow& Row(int row) const { return table->RowValues(row); }
    // What a chooser reports when its edit ends.
    void Choose(int row, int column, int code) {
        CCellEditEnd edit;
        edit.row = row;
        edit.column = column;
        edit.text = QString();
        edit.itemData = code;
        table->OnEndLabelEdit(edit);
    }
    void ChooseDevices(int row, std::vector<uint32_t> ids) {
        CCellEditEnd edit;
        edit.row = row;
        edit.column = CListCtrlOutputs::kDevices;
        edit.text = QString();
        edit.ids = std::move(ids);
        table->OnEndLabelEdit(edit);
    }
    // Opens the name or duration edit of a row as a person does and types the text.
    bool Type(int row, int column, const QString& text) {
        table->SelectAndFocusRow(row);
        const CCellRect cell = table->GetCellRect(row, column);
        table->OnCellClick(row, column, cell.right - 2, cell.top + 2, cell);
        CLSEdit& editor = table->GetLabelEditor();
        if (!editor.IsEditing()) return false;
        editor.setText(text);
        QTest::keyClick(&editor, Qt::Key_Return);
        return true;
    }
    bool Save(int row) {
        CDWordArray groups;
        return table->SaveRow(row, groups);
    }
    std::vector<std::string> Boxes() { return prompter.TakeTexts(); }

    CCache& store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    std::vector<std::string> pageMessages;
    std::unique_ptr<QDialog> dialog;
    CListCtrlOutputs* table = nullptr;
};

}  // namespace actiontest
