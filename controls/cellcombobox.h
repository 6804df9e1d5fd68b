#pragma once
// What the grid's two drop-down editors (the single-choice list and the check list) share: they
// know their cell, they end their edit when their list closes or when they lose the focus to
// anything but their own list, they report that end once and then delete themselves, and they
// keep Enter and Escape from the dialog around them (no OK, no Cancel; the edit goes on).
#include <QComboBox>

#include "controls/listctrlex.h"

class CCellComboBox : public QComboBox {
    Q_OBJECT
public:
    CCellComboBox(int row, int column, QWidget* parent);

    int GetRow() const { return m_row; }
    void showPopup() override;
    // Opened by a mouse press: the release of that press, which reaches the list once it is
    // open, picks nothing and closes nothing.
    void IgnoreOpeningRelease() { m_ignoreRelease = true; }

signals:
    void editEnded(const CCellEditEnd& edit);

protected:
    // The editor's own part of the report (text, item data, ids).
    virtual void FillEditEnd(CCellEditEnd& edit) const = 0;
    // Extra width the drop-down list needs beside the widest text.
    virtual int ExtraListWidth() const { return 0; }

    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndEdit();
    void WidenList();

    int m_row;
    int m_column;
    bool m_ended = false;
    bool m_ignoreRelease = false;
    QObject* m_watchedPopup = nullptr;
};
