#pragma once
// The time or date picker of a grid cell: "HH:mm:ss" for times, the locale's short date format
// with a calendar for dates. The arrow and page keys end its edit when pressed; Tab, Enter and
// Escape end it when released, and their press is kept from the focus chain and from the dialog.
// Ending the edit gives the focus to the grid, and that loss of focus reports the shown text and
// the key that ended it. A press or a change of value made by the user selects its row; a change
// is reported at once. Values set through SetTime or SetDate are no change of the user's.
#include <QDateTimeEdit>

class CLSDateTimeCtrl : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Time, Date };

    CLSDateTimeCtrl(int row, int column, Kind kind, QWidget* parent = nullptr);

    void SetTime(const QTime& time);
    void SetDate(const QDate& date);
    QTime GetTime() const { return time(); }
    QDate GetDate() const { return date(); }

    // The cell given at construction; the grid keeps them current for the controls it holds.
    int m_row;
    int m_column;

signals:
    void pressed();
    void valueChangedByUser();
    void editEnded(int key, const QString& text);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void EndByKey(int key);

    int m_lastKey = 0;
    bool m_settingValue = false;
};
