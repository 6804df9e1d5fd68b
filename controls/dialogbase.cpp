#include "controls/dialogbase.h"

#include <QPushButton>

CDialogBase::CDialogBase(QWidget* parent) : QDialog(parent) {}

void CDialogBase::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CDialogBase::MakeOkCancel() {
    if (m_ok != nullptr) return;
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDialogBase::MakeOkCancel(int right, int top) {
    MakeOkCancel();
    m_ok->setGeometry(right - 170, top, 80, 26);
    m_cancel->setGeometry(right - 80, top, 80, 26);
}
