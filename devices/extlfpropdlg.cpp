#include "devices/extlfpropdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/maskedit.h"
#include "controls/qtext.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "devices/shownfield.h"

using namespace Devices;

namespace {

QLabel* LFLabel(QWidget* parent, int textId, QWidget* buddy, int y) {
    auto* label = new QLabel(ResText(textId), parent);
    label->setGeometry(12, y, 150, 24);
    label->setBuddy(buddy);
    return label;
}

template <typename Widget>
Widget* LFField(Widget* widget, const char* name, int y) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(170, y, 140, 24);
    return widget;
}

}  // namespace

CExtLFPropDlg::CExtLFPropDlg(const PageContext& context, uint32_t recordId, QWidget* parent)
    : CDialogBase(parent), m_context(context), m_id(recordId) {
    setObjectName(QStringLiteral("lfParametersDlg"));
    m_lfId = LFField(new CMaskEditCtrl(this), "lfId", 12);
    LFLabel(this, IDS_LF_ID_LABEL, m_lfId, 12);
    m_dipSwitch = LFField(MakeShownField(this), "dipSwitch", 44);
    LFLabel(this, IDS_DIP_SWITCH_LABEL, m_dipSwitch, 44);
    m_range = LFField(MakeShownField(this), "transmissionRange", 76);
    LFLabel(this, IDS_RANGE_LABEL, m_range, 76);
    m_wiegand = new QCheckBox(ResText(IDS_WIEGAND), this);
    m_wiegand->setObjectName(QStringLiteral("wiegand"));
    m_wiegand->setGeometry(12, 112, 200, 24);
    m_facilityCode = LFField(new CMaskEditCtrl(this), "facilityCode", 144);
    m_facilityLabel = LFLabel(this, IDS_FACILITY_LABEL, m_facilityCode, 144);
    m_bitLength = LFField(new QComboBox(this), "bitLength", 176);
    m_bitLengthLabel = LFLabel(this, IDS_BIT_LENGTH_LABEL, m_bitLength, 176);
    MakeOkCancel(310, 216);
    m_ok->setText(ResText(IDS_LF_OK));
    m_cancel->setText(ResText(IDS_LF_CANCEL));
    connect(m_wiegand, &QCheckBox::clicked, this, &CExtLFPropDlg::OnWiegandClicked);
    setWindowTitle(ResText(IDS_LF_PARAMETERS));
    setFixedSize(322, 254);
}

void CExtLFPropDlg::OnInitDialog() {
    m_lfId->SetMask(QStringLiteral("HHH"), false);
    m_lfId->SetReadOnly(true);
    m_facilityCode->SetMask(QStringLiteral("HH"), false);
    m_bitLength->addItem(ResText(IDS_26_BIT));
    m_row = CExtLFPropForm(m_context.store).Load(m_id);
    m_lfId->SetMaskedText(ToQ(m_row.lfId));
    m_dipSwitch->setText(ToQ(m_row.dipSwitch));
    m_range->setText(ResText(m_row.rangeText));
    m_wiegand->setChecked(m_row.wiegand);
    m_bitLength->setCurrentIndex(m_row.bitLength);
    m_facilityCode->SetMaskedText(ToQ(m_row.facilityCode));
    ShowWiegand(m_row.wiegand);
    // The message of an illegal id comes as the dialog is first shown (before it is painted).
    if (m_row.openingNotice)
        Controls::ShowRefusal(m_context.prompter,
                              Forms::RefusalOf(m_row.openingNotice, -1, Forms::Shown::Plain));
}

void CExtLFPropDlg::ShowWiegand(bool shown) {
    for (QWidget* widget : {static_cast<QWidget*>(m_facilityCode), static_cast<QWidget*>(m_facilityLabel),
                            static_cast<QWidget*>(m_bitLength), static_cast<QWidget*>(m_bitLengthLabel)})
        widget->setVisible(shown);
}

void CExtLFPropDlg::OnWiegandClicked() {
    const bool ticked = m_wiegand->isChecked();
    ShowWiegand(ticked);
    if (!ticked) return;
    CExtLFPropForm::TickWiegand(m_row);
    m_bitLength->setCurrentIndex(m_row.bitLength);
    m_facilityCode->SetMaskedText(ToQ(m_row.facilityCode));
}

void CExtLFPropDlg::accept() {
    m_row.wiegand = m_wiegand->isChecked();
    m_row.bitLength = m_bitLength->currentIndex();
    m_row.facilityCode = FacilityCodeResult(m_facilityCode->text().toStdString());
    QDialog::accept();
}
