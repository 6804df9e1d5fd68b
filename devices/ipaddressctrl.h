#pragma once
// Small fields of the device properties dialog: an IPv4 address field, which shows a stored
// address only when it is a usable one (the dialog's OK judges what was typed), and a number
// field that refuses typed characters other than digits but takes pasted text as it is.
#include <QLineEdit>
#include <string>

class CIpAddressCtrl : public QLineEdit {
    Q_OBJECT
public:
    explicit CIpAddressCtrl(QWidget* parent = nullptr);

    // Shows the stored address, or nothing when it is not four numbers of 0 to 255 or is
    // 255.255.255.255.
    void SetAddress(const std::string& stored);
};

class CDigitsEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
