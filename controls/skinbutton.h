#pragma once
// Skinned buttons. CKbcBmp holds one skin image of four faces side by side (normal, hover or
// focus, pressed, disabled look) and draws one of them with a caption; CKbcButton picks the face
// from its state, sizes itself to one face and turns Enter into a key-click signal.
#include <QPushButton>
#include <QString>
#include <string>

#include "controls/color.h"
#include "controls/picture.h"

class QPainter;

class CKbcBmp {
public:
    // A skin that cannot be loaded is shown through the prompter.
    explicit CKbcBmp(Controls::IShellPrompter& prompter) : m_skin(prompter) {}

    bool LoadFromResource(unsigned id, const char* type);
    bool LoadFromFile(const std::string& path);
    int GetFaceWidth() const { return m_faceWidth; }
    int GetHeight() const { return m_skinHeight; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    const QString& GetCaption() const { return m_caption; }
    // Draws face 0..3 at (x, y); pixels of the transparent colour leave the target as it was.
    void DrawFace(QPainter& painter, int face, int x, int y, COLORREF transparent) const;

private:
    void TakeSize();

    QString m_caption;
    CPicture m_skin;
    int m_skinWidth = 0;
    int m_skinHeight = 0;
    int m_faceWidth = 0;
};

class CKbcButton : public QPushButton {
    Q_OBJECT
public:
    explicit CKbcButton(Controls::IShellPrompter& prompter, QWidget* parent = nullptr);

    // Loads the skin, keeps the transparent colour and sizes the button to one face.
    bool LoadBitmaps(unsigned id, const char* type, COLORREF transparent);
    bool LoadBitmapsFromFile(const std::string& path, COLORREF transparent);
    void SetString(const QString& text);
    QString GetString() const { return m_faces.GetCaption(); }
    void SetTooltipText(const QString& text) { setToolTip(text); }
    // Face 3, and mouse clicks ignored; the button itself stays enabled.
    void SetDisabledLook();
    void SetEnabledLook();
    bool HasDisabledLook() const { return m_disabledLook != 0; }
    // The face the button shows now.
    int CurrentFace() const;
    // The control id sent with the key-click signal.
    void SetControlId(int id) { m_id = id; }
    int ControlId() const { return m_id; }

    QSize sizeHint() const override;

signals:
    // Enter was pressed on the button (id, 13); delivered through the event queue.
    void ButtonKeyClick(int id, int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FitToFace();

    CKbcBmp m_faces;
    COLORREF m_transparent = 0;
    int m_disabledLook = 0;
    bool m_hover = false;
    int m_id = 0;
};
