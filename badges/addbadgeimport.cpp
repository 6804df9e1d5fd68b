// The enrolment dialog's Import: a badge list chosen from a CSV file, read on a worker while a
// progress dialog shows the lines read and the badges found, confirmed, imported.
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include "badges/addbadgedlg.h"
#include "badges/badgeimport.h"
#include "badges/badgestext.h"
#include "controls/qtext.h"
#include "core/texts.h"

using Badges::CBadgeImport;

namespace {

// The path as the prompter shows it: decoded from the file system's bytes, a character that
// Windows-1252 cannot hold as "?".
std::string PathText(const std::string& path) {
    std::string text, one;
    for (const QChar c : QFile::decodeName(QByteArray::fromStdString(path)))
        text += FromQ(QString(c), one) ? one : "?";
    return text;
}

// The reason a text ends with, without its line end.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The summary of an import: how many badges were made and lines skipped, in the singular where
// a count is 1, and why the first lines were skipped.
std::string SummaryText(const Badges::ImportCounts& counts, const std::vector<std::string>& reasons) {
    const bool oneImported = counts.imported == 1, oneSkipped = counts.skipped == 1;
    if (counts.skipped == 0)
        return FormatResourceString(oneImported ? Badges::IDS_BADGE_IMPORTED : Badges::IDS_BADGES_IMPORTED,
                                    {std::to_string(counts.imported)});
    const int id =
        oneImported ? (oneSkipped ? Badges::IDS_IMPORT_SKIPPED_ONE_ONE : Badges::IDS_IMPORT_SKIPPED_ONE_MANY)
                    : (oneSkipped ? Badges::IDS_IMPORT_SKIPPED_MANY_ONE : Badges::IDS_IMPORT_SKIPPED);
    std::string text =
        FormatResourceString(id, {std::to_string(counts.imported), std::to_string(counts.skipped)}) + "\n";
    for (const std::string& reason : reasons) {
        text += '\n';
        text += Trimmed(reason);
    }
    if (static_cast<size_t>(counts.skipped) > reasons.size()) text += "\n...";
    return text;
}

}  // namespace

void CAddBadgeDlg::OnImport() {
    if (m_closing || (m_importer && m_importer->IsRunning())) return;
    std::string path;
    if (!m_context.prompter.ChooseOpenFile("Import Files (*.csv *.CSV)", "csv", path)) return;
    if (!m_importer) {
        m_importer = new CBadgeImport(m_context.store, this);
        connect(m_importer, &CBadgeImport::stateChanged, this, &CAddBadgeDlg::OnImportState);
    }
    if (!m_progress) {
        m_progress = new QProgressDialog(this);
        m_progress->setObjectName("importProgress");
        m_progress->setWindowTitle(ResText(Badges::IDS_IMPORT));
        m_progress->setCancelButtonText(ResText(Badges::IDS_MANUAL_CANCEL));
        m_progress->setRange(0, 0);
        m_progress->setMinimumDuration(500);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->reset();
        connect(m_progress, &QProgressDialog::canceled, m_importer, &CBadgeImport::Cancel);
        m_progressTimer = new QTimer(this);
        m_progressTimer->setInterval(100);
        connect(m_progressTimer, &QTimer::timeout, this, &CAddBadgeDlg::ShowImportProgress);
    }
    m_importer->Start(path);
}

void CAddBadgeDlg::ShowImportProgress() {
    if (!m_importer || !m_progress) return;
    const bool counting = m_importer->GetState() == CBadgeImport::State::Counting;
    const std::string text =
        counting
            ? FormatResourceString(Badges::IDS_IMPORT_COUNTING, {std::to_string(m_importer->LinesRead())})
            : FormatResourceString(Badges::IDS_IMPORT_PROGRESS, {std::to_string(m_importer->LinesRead()),
                                                                 std::to_string(m_importer->BadgesFound())});
    m_progress->setLabelText(ToQ(text));
    // A busy bar while counting, then the share of the lines read.
    m_progress->setMaximum(counting ? 0 : std::max(1, static_cast<int>(m_importer->Lines())));
    if (!counting) m_progress->setValue(std::min(m_importer->LinesRead(), m_progress->maximum()));
}

void CAddBadgeDlg::OnImportState(CBadgeImport::State now) {
    using State = CBadgeImport::State;
    if (now == State::Counting || now == State::Importing) {
        ShowImportProgress();
        m_progress->setValue(0);  // starts the progress dialog's minimum duration
        m_progressTimer->start();
        return;
    }
    m_progressTimer->stop();
    m_progress->reset();
    if (m_closing) return;
    const std::string path = PathText(m_importer->Path());
    if (now == State::Failed) {
        // A stopped import ends Cancelled, never Failed: a failure always has its reason.
        const int id = m_importer->TextId();
        Controls::ShowRefusal(m_context.prompter,
                              {id, FormatResourceString(id, {path, Trimmed(m_importer->Reason())})});
    } else if (now == State::Counted) {
        // The file's lines, not its badges, are counted before the import.
        const int lines = m_importer->Lines();
        const std::string question = FormatResourceString(
            lines == 1 ? Badges::IDS_IMPORT_LINE_QUESTION : Badges::IDS_IMPORT_LINES_QUESTION,
            {std::to_string(lines), path});
        const bool yes = Controls::Confirm(m_context.prompter, question, {}, Controls::BoxIcon::Question);
        if (yes && !m_closing)
            m_importer->Confirm();
        else
            m_importer->Cancel();
    } else if (now == State::Done) {
        const Badges::ImportCounts counts = m_importer->Counts();
        Controls::ShowRefusal(m_context.prompter,
                              {0, SummaryText(counts, m_importer->SkipReasons()), -1,
                               counts.skipped > 0 ? Forms::Shown::Warning : Forms::Shown::Information});
    }
}
