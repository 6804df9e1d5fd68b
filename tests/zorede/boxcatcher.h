#pragma once
// Answers the desktop's message boxes while a window command runs: each box that opens is
// recorded as it is shown and closed with OK.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <vector>

namespace zoredetest {

struct SeenBox {
    QString text;  // without the zero-width break opportunities of long runs
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool fitsTheScreen = false;  // the box, at its smallest, is no wider than the screen
    bool textFits = false;       // the label is tall enough for its text at its width
};

class CBoxCatcher {
public:
    CBoxCatcher() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }
    std::vector<SeenBox> seen;

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        SeenBox shown;
        shown.text = box->text().remove(QChar(0x200B));
        shown.format = box->textFormat();
        shown.icon = box->icon();
        shown.fitsTheScreen = box->minimumSizeHint().width() <= box->screen()->availableGeometry().width();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelFormat = label->textFormat();
            shown.textFits = label->heightForWidth(label->width()) <= label->height();
        }
        seen.push_back(shown);
        box->button(QMessageBox::Ok)->click();
    }

    QTimer m_timer;
};

}  // namespace zoredetest
