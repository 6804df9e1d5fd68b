#pragma once
// Small fields of the device properties dialog: an IPv4 address field that takes only the shape
// of an address (the dialog's OK judges what was typed), and a number field that refuses typed characters
// other than digits but takes pasted text as it is.
#include <QLineEdit>
#include <string>

class CIpAddressCtrl : public QLineEdit {
    Q_OBJECT
public:
    explicit CIpAddressCtrl(QWidget* parent = nullptr);
};

class CDigitsEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
