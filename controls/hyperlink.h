#pragma once
// Turns a plain label into a hyperlink without a class of its own: a filter object, child of
// the label, gives it the hand cursor and the link colour RGB(0,0,192), underlines it while the
// mouse is over it and reports a click (or Enter or Space while it has the focus). It goes
// with the label, so any number of labels can be converted and each cleans up after itself.
#include <QFont>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

class CHyperlink : public QObject {
    Q_OBJECT
public:
    explicit CHyperlink(QLabel* label);

signals:
    void Clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Underline(bool on);

    QLabel* m_label;
    QFont m_originalFont;
    bool m_underlined = false;
    bool m_pressed = false;
};

// Converts a label (once; a second call returns the same link). Null for no label.
CHyperlink* MakeStaticHyperlink(QLabel* label);
// The same for the dialog's label of that object name.
CHyperlink* MakeDlgItemHyperlink(QWidget* dialog, const QString& objectName);
