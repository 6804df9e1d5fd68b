#include "devices/extrdupropdlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/qtext.h"
#include "core/texts.h"
#include "devices/devicestext.h"

using namespace Devices;

CExtRDUPropDlg::CExtRDUPropDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName(QStringLiteral("rduMessageDlg"));
    auto* heading = new QLabel(ResText(IDS_RDU_HEADING), this);
    heading->setGeometry(12, 10, 300, 22);
    for (int line = 0; line < 4; ++line) {
        QLineEdit* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("line%1").arg(line + 1));
        edit->setGeometry(12, 38 + line * 32, 200, 24);
        // No validator: one would drop a character the display cannot show without a word (a
        // paste as a whole); OK refuses it naming the line instead.
        auto* label = new QLabel(ResText(IDS_RDU_LINE1 + line), this);
        label->setGeometry(220, 38 + line * 32, 110, 24);
        label->setBuddy(edit);
        m_edits[line] = edit;
    }
    MakeOkCancel(340, 172);
    m_ok->setText(ResText(IDS_RDU_OK));
    m_cancel->setText(ResText(IDS_RDU_CANCEL));
    setWindowTitle(ResText(IDS_RDU_CAPTION));
    setFixedSize(352, 210);
}

void CExtRDUPropDlg::OnInitDialog() {
    for (int line = 0; line < 4; ++line) m_edits[line]->setText(ToQ(m_lines[line]));
    m_edits[0]->setFocus(Qt::OtherFocusReason);
}

namespace {

// The first character of the text that Windows-1252 cannot hold, as U+XXXX.
std::string FirstUnheld(const QString& text) {
    for (const char32_t point : text.toUcs4()) {
        std::string bytes;
        if (!FromQ(QString::fromUcs4(&point, 1), bytes))
            return QStringLiteral("U+%1")
                .arg(static_cast<uint32_t>(point), 4, 16, QLatin1Char('0'))
                .toUpper()
                .toStdString();
    }
    return {};
}

}  // namespace

// A line that holds a character the code page cannot (typed or pasted) is refused naming the
// line and the character: the line is never stored empty in its place.
Forms::Refusal CExtRDUPropDlg::ReadLines(RduLines& lines) const {
    for (int line = 0; line < 4; ++line) {
        const QString text = m_edits[line]->text();
        if (!FromQ(text, lines[line]))
            return {IDS_LINE_NOT_CP1252,
                    FormatResourceString(IDS_LINE_NOT_CP1252, {std::to_string(line + 1), FirstUnheld(text)}),
                    line};
    }
    return {};
}

void CExtRDUPropDlg::accept() {
    RduLines lines;
    const CExtRDUPropForm form(m_context.store);
    Forms::Refusal refusal = ReadLines(lines);
    if (!refusal) refusal = form.Check(lines);
    if (refusal) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        m_edits[refusal.column]->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_lines = lines;
    QDialog::accept();
}
