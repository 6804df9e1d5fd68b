// The enrolment dialog's Import: a badge list chosen from a CSV file, confirmed, imported.
#include <QFile>

#include "badges/addbadgedlg.h"
#include "badges/badgestext.h"
#include "badges/csvimport.h"
#include "controls/qtext.h"
#include "core/texts.h"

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

}  // namespace

void CAddBadgeDlg::OnImport() {
    std::string path;
    if (!m_context.prompter.ChooseOpenFile("Import Files (*.csv *.CSV)", "csv", path)) return;
    Badges::CCsvImport import;
    if (!import.Open(path)) {
        const std::string text =
            FormatResourceString(import.TextId(), {PathText(path), Trimmed(import.Reason())});
        m_context.prompter.MessageBox(text, "", Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
        return;
    }
    const std::string question =
        FormatResourceString(Badges::IDS_IMPORT_QUESTION, {std::to_string(import.Lines()), PathText(path)});
    if (m_context.prompter.MessageBox(question, "", Controls::BoxButtons::YesNo,
                                      Controls::BoxIcon::Question) != Controls::IDYES)
        return;
    const Badges::ImportCounts counts = import.Run(m_context.store);
    if (counts.skipped > 0)
        m_context.prompter.MessageBox(
            FormatResourceString(Badges::IDS_IMPORT_SKIPPED,
                                 {std::to_string(counts.imported), std::to_string(counts.skipped)}),
            "", Controls::BoxButtons::Ok, Controls::BoxIcon::Warning);
}
