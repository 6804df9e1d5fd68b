#pragma once
// The name edit of the editable grid: a line edit that stays on the rectangle pinned to its cell
// whatever position or size it is given, and that reports the end of its edit once: Enter or a
// loss of focus with its text, Escape with none.
#include <QLineEdit>
#include <QRect>
#include <optional>

class CLSEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CLSEdit(QWidget* parent = nullptr);

    // The rectangle in the parent's coordinates the edit keeps.
    void SetPinnedRect(int x, int y, int width, int height);
    // Starts an edit: the next Enter, Escape or loss of focus ends it.
    void Begin();
    bool IsEditing() const { return m_editing; }

signals:
    void editEnded(const std::optional<QString>& text);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void End(bool keepText);
    void Pin();

    QRect m_pinned;
    bool m_editing = false;
    bool m_pinning = false;
};
