#pragma once
// The test table in a dialog with a default OK button and a line edit beside it, its parent's
// answers and a scripted prompter.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "controls_fixture.h"
#include "grid_testtable.h"
#include "support/scripted_prompter.h"
#include "support/widgets.h"

namespace gridtest {

struct GridDialog {
    explicit GridDialog(int rows = 3) {
        dialog = std::make_unique<QDialog>();
        dialog->resize(700, 330);
        table = new CTestTable(prompter, dialog.get());
        table->setGeometry(10, 10, 640, 250);
        table->SetHost(&host);
        table->InitList();
        // The rows' controls come before the dialog's other controls in the focus chain.
        for (int row = 0; row < rows; ++row) table->AddRow(QStringLiteral("Row %1").arg(row));
        other = new QLineEdit(dialog.get());
        other->setObjectName("other");
        other->setGeometry(10, 280, 200, 26);
        ok = new QPushButton("OK", dialog.get());
        ok->setGeometry(560, 280, 90, 30);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    }

    void Show() {
        ctest::ShowActive(dialog.get());
        table->setFocus();
    }
    QWidget* Viewport() const { return table->viewport(); }
    void Press(QPoint point) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, point); }
    // The dialog neither accepted nor rejected anything and is still open.
    bool DialogUntouched() const { return dialog->isVisible() && dialog->result() == 0; }
    // Opens the editor of a cell the way a person does: a first press selects the row, a second
    // on the cell's marker opens the editor.
    void OpenEditor(int row, int column) {
        Press(table->MarkerPoint(row, column));
        if (!table->GetInPlaceEditor() || table->GetInPlaceEditor()->isHidden())
            Press(table->MarkerPoint(row, column));
    }
    // Closes the open editor's list with Escape and lets the editor end.
    void CloseList() {
        if (auto* combo = qobject_cast<QComboBox*>(table->GetInPlaceEditor())) {
            if (combo->view()->isVisible()) QTest::keyClick(combo->view(), Qt::Key_Escape);
        }
        testsupport::Settle();
    }

    CTestHost host;
    testsupport::CScriptedPrompter prompter;
    std::unique_ptr<QDialog> dialog;
    CTestTable* table = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* ok = nullptr;
};

}  // namespace gridtest
