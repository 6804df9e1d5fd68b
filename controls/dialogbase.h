#pragma once
// The base of Corvel's modal dialogs. A dialog fills its controls in OnInitDialog, which runs once,
// when the dialog is first shown (so the caller's settings made after construction are in), and
// before the dialog is placed over its parent. OK and Cancel are made here, one way for every
// dialog: push buttons named "ok" and "cancel", OK the default button and wired to accept(),
// Cancel wired to reject(). A dialog checks its fields in its accept() override and ends only
// through accept() or reject(): Enter presses the default button (or the push button that has
// the focus), Escape is Cancel, and no key ends more than the dialog.
#include <QDialog>

class QPushButton;

class CDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit CDialogBase(QWidget* parent = nullptr);

protected:
    // Runs once, on the first show.
    virtual void OnInitDialog() {}
    void showEvent(QShowEvent* event) override;

    // Makes OK and Cancel without a place, for a dialog that lays them out itself.
    void MakeOkCancel();
    // Makes OK and Cancel, 80 x 26 each, side by side at the given top, Cancel's right edge at
    // right.
    void MakeOkCancel(int right, int top);

    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

private:
    bool m_initialised = false;
};
