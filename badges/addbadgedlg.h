#pragma once
// The badge enrolment dialog: while it listens, every unknown badge a reader reports (filtered by
// reader or badge type) becomes a candidate row, which is named, put into groups and added one by
// one or all at once; a badge is typed in by hand; a badge list is imported from a CSV file.
//
// Modeless and frameless, one at a time: its owner (the badges page) holds it through a QPointer
// and is its Qt parent. When it closes it emits refreshBadges() (the owner connects it queued)
// and deletes itself later. It moves when dragged by its body, closes on Enter, ignores Escape.
#include <QDialog>
#include <QPointer>
#include <cstdint>

#include "badges/badgeimport.h"
#include "comm/notices.h"
#include "controls/pagecontext.h"

class CAddManualBadgeDlg;
class CColoredCombo;
class CListCtrlAddBadges;
class ISheet;
class QCheckBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTimer;

class CAddBadgeDlg : public QDialog {
    Q_OBJECT
public:
    // sheet saves the store after Add All (the page's CPropertyPage::GetSheet()); may be null.
    CAddBadgeDlg(const PageContext& context, QWidget* owner, ISheet* sheet);

    // The badge-heard handler: 1 when the report was considered (listening, an unknown badge,
    // a button pressed). A report reaching a closing dialog is dropped.
    int OnBadgeHeard(RavikNG::BadgeEvent event);
    // Whether a candidate row holds the reported badge (its name and groups are being chosen).
    bool HasCandidate(const RavikNG::BadgeEvent& event) const;

    void OnListen();
    void OnAddAll();
    void OnAddManual();
    void OnImport();
    // The Add button of the row: adds the row's candidate; the row then leaves the table,
    // unless the store was busy (it stays for another try).
    void OnAddOne(int row);
    // Ends the dialog: the owner is told, a running import is cancelled, an open manual entry
    // is ended, the window goes and is deleted later. Nothing is written after it.
    void OnClose();

    bool IsListening() const { return m_listening; }
    CListCtrlAddBadges* Table() const { return m_table; }
    QPushButton* ListenButton() const { return m_listen; }
    QPushButton* AddAllButton() const { return m_addAll; }
    QPushButton* AddManualButton() const { return m_addManual; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* CloseButton() const { return m_close; }
    CColoredCombo* Readers() const { return m_readers; }
    QRadioButton* ReaderRadio() const { return m_byReader; }
    QRadioButton* TypeRadio() const { return m_byType; }
    QCheckBox* ActiveBox() const { return m_active; }
    QCheckBox* PassiveBox() const { return m_passive; }
    QLabel* CountLabel() const { return m_count; }
    // The running or last import (null before the first), and its progress dialog.
    Badges::CBadgeImport* Importer() const { return m_importer; }
    QProgressDialog* ImportProgress() const { return m_progress; }

signals:
    void refreshBadges();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void LoadTexts();
    void FillReaders();
    void OnSelectBy();
    void OnHeaderClicked(int column);
    bool AddCandidateRow(const std::string& rfid, const std::string& name);
    void DeleteRow(int row);
    void ShowCount(int rows, bool afterInsert);
    void OnImportState(Badges::CBadgeImport::State state);
    void ShowImportProgress();

    PageContext m_context;
    ISheet* m_sheet;
    bool m_listening = false;
    bool m_closing = false;
    CListCtrlAddBadges* m_table;
    QPushButton* m_listen;
    QPushButton* m_addAll;
    QPushButton* m_close;
    QPushButton* m_addManual;
    QPushButton* m_import;
    QLabel* m_count;
    QLabel* m_selectBy;
    QRadioButton* m_byReader;
    QRadioButton* m_byType;
    CColoredCombo* m_readers;
    QLabel* m_readersLabel;
    QCheckBox* m_active;
    QCheckBox* m_passive;
    Badges::CBadgeImport* m_importer = nullptr;
    QProgressDialog* m_progress = nullptr;
    QTimer* m_progressTimer = nullptr;
    QPointer<CAddManualBadgeDlg> m_manual;
    // The RFID sort's direction, shared by every enrolment dialog of the program run.
    static bool s_ascending;
};
