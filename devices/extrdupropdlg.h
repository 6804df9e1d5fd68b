#pragma once
// The modal dialog that edits the four lines an RDU shows by default. The caller sets the
// lines, runs it and, after OK, reads them back; OK refuses a line of more than 20 characters.
#include <array>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/rdumessageform.h"

class QLineEdit;
class QPushButton;

class CExtRDUPropDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CExtRDUPropDlg(const PageContext& context, QWidget* parent = nullptr);

    void SetLines(const Devices::RduLines& lines) { m_lines = lines; }
    const Devices::RduLines& GetLines() const { return m_lines; }

    void accept() override;

private:
    // The four lines as Windows-1252; the refusal of the first that holds a character it cannot.
    Forms::Refusal ReadLines(Devices::RduLines& lines) const;

    void OnInitDialog() override;
    PageContext m_context;
    Devices::RduLines m_lines;
    std::array<QLineEdit*, 4> m_edits{};
};
