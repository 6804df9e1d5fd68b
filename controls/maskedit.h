#pragma once
// A single-line field that takes text only in the shape of a mask: hexadecimal identifiers
// (badge and chip ids, MAC addresses) typed into blank slots shown as '_', literal characters
// kept in place, the content normalised to upper case. Mask characters: 'H' one hexadecimal
// digit, 'A' one ASCII letter or digit, '#' a slot nothing can be typed into (Delete and
// Backspace clear it to '_'), anything else a literal. Typing never changes the text's length;
// paste does nothing. Every change of the content, typed or set, is reported once.
#include <QLineEdit>
#include <QString>

class CMaskEditCtrl : public QLineEdit {
    Q_OBJECT
public:
    explicit CMaskEditCtrl(QWidget* parent = nullptr);

    // Stores the mask; with showTemplate the text becomes the empty template. Returns 1.
    int SetMask(const QString& mask, bool showTemplate);
    const QString& GetMask() const { return m_mask; }
    // Normalises and shows a text, left-padded with padChar when pad is set; false, with the
    // previous text shown again, when the text does not fit the mask.
    bool SetMaskedText(const QString& text, bool pad = false, QChar padChar = QLatin1Char('0'));
    const QString& GetMaskedText() const { return m_text; }
    // Bold black text of the height given in twips (20 per point).
    void SetBoldFont(int twips);
    // Read-only with the button-face background, or editable on white.
    void SetReadOnly(bool readOnly);
    void SetFocusIfEditable();

signals:
    // The content changed (after its normalisation).
    void ListItemChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool IsSlot(int position) const;
    int NextSlotAfter(int position) const;
    void ClearSlots(QString& text, int first, int last) const;
    void TypeCharacter(QChar c);
    void Show(const QString& text, int caret);
    void OnTextChanged();

    QString m_mask;
    QString m_text;
    bool m_normalising = false;
};
