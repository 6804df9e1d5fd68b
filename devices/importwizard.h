#pragma once
// The image import wizard: one page on which the operator ticks the categories of a master's
// image read back from the device (rules with actions, time frames and holidays; badges for an
// RF reader master) and imports them into the store, watching the importer's progress line by
// line. The import runs on this thread; each progress line is painted at once. Close is
// disabled while it runs; Import stays enabled but starts nothing then.
#include <QDialog>
#include <cstdint>
#include <string>

#include "controls/pagecontext.h"
#include "devices/importform.h"
#include "image/importui.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CImportWizard : public QDialog, public Ravik2::IImportProgress {
    Q_OBJECT
public:
    // pause: the importer's pause after each badge step (empty: none).
    CImportWizard(const PageContext& context, uint32_t master, Ravik2::ImportPause pause = Ravik2::SleepPause,
                  QWidget* parent = nullptr);

    void ImportProgress(const std::string& text) override;
    // The Import button's command.
    void DoImport();

    QTreeWidget* Categories() const { return m_list; }
    // The category row (0 rules, 1 badges) or nullptr.
    QTreeWidgetItem* CategoryRow(int row) const;
    QCheckBox* OverwriteBox() const { return m_overwrite; }
    QPlainTextEdit* Log() const { return m_log; }
    // The master whose image this wizard imports.
    uint32_t Master() const { return m_master; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* CloseButton() const { return m_close; }

private:
    void CreateControls();
    void OnCategoryChanged(QTreeWidgetItem* item);
    void RunImporter();

    PageContext m_context;
    uint32_t m_master;
    Ravik2::ImportPause m_pause;
    Devices::CImportForm m_form;
    Devices::ImportRow m_row;
    bool m_importing = false;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QLabel* m_logLabel = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_close = nullptr;
};
