#pragma once
// One picture decoded from Corvel's resources, a file or memory (BMP, JPEG, GIF, ICO, PNG),
// drawn stretched into a rectangle. Failures are shown under "CPicture Error" through the
// prompter of the window that holds the picture.
#include <QImage>
#include <cstddef>
#include <string>

class QPainter;

namespace Controls {
class IShellPrompter;
}

class CPicture {
public:
    explicit CPicture(Controls::IShellPrompter& prompter) : m_prompter(prompter) {}
    virtual ~CPicture() = default;

    // The resource ":/corvel/<type>/<id>" (type "IMAGE", "BITMAP", ...).
    bool LoadFromResource(unsigned id, const char* type);
    bool LoadFromFile(const std::string& path);
    bool LoadFromBuffer(const unsigned char* data, std::size_t size);
    // Draws the whole picture stretched into the rectangle; false without a picture or painter.
    bool Show(QPainter* painter, int left, int top, int right, int bottom) const;

    bool IsLoaded() const { return !m_image.isNull(); }
    // The size in pixels; 0 without a picture.
    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }

private:
    void Fail(const std::string& text) const;

    Controls::IShellPrompter& m_prompter;
    QImage m_image;
};
