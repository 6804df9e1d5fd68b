/*
 * Decodes an image from a resource, a file or memory and draws it. The resource and file loaders
 * only fetch the bytes; LoadFromBuffer alone checks the format and decodes. Each loader drops the
 * old image first, so after a failure the object holds none and Show returns false.
 */
#include "controls/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <limits>

#include "controls/prompter.h"
#include "controls/qtext.h"
#include "controls/resources.h"

namespace {

constexpr const char* kCaption = "CPicture Error";

// The picture formats taken: BMP, JPEG, GIF, ICO and PNG (no Windows metafiles).
bool IsSupportedFormat(const QByteArray& format) {
    return format == "bmp" || format == "jpeg" || format == "gif" || format == "ico" || format == "png";
}

}  // namespace

void CPicture::Fail(const std::string& text) const {
    Controls::ShowRefusal(m_prompter, {0, text, -1, Forms::Shown::Error, kCaption});
}

bool CPicture::LoadFromResource(unsigned id, const char* type) {
    m_image = QImage();
    QFile resource(ResourcePath(type != nullptr ? type : "", id));
    if (!resource.exists()) {
        Fail("FindResource() Failed\t");
        return false;
    }
    if (!resource.open(QIODevice::ReadOnly)) {
        Fail("LoadResource() Failed\t");
        return false;
    }
    const QByteArray bytes = resource.readAll();
    return LoadFromBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
}

bool CPicture::LoadFromFile(const std::string& path) {
    m_image = QImage();
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        std::string text;
        // The system's error text may hold characters outside Windows-1252; the fixed text then
        // stands in for it.
        if (!FromQ(file.errorString(), text)) text = "Cannot open file";
        Fail(text);
        return false;
    }
    const QByteArray bytes = file.readAll();
    return LoadFromBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
}

bool CPicture::LoadFromBuffer(const unsigned char* data, std::size_t size) {
    m_image = QImage();
    // Tested before any Qt object sees the size; the limit is that of an int, not of the memory
    // available.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Fail("Can not allocate enough memory\t");
        return false;
    }
    // fromRawData does not copy, so the caller's bytes must stay valid until the read below is
    // done. The decoded image has its own pixels and does not need them afterwards.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    // The reader was given neither a file name nor a format, so the format is detected from the
    // content. Null or empty data skips the read and leaves the image null, which ends in the same
    // refusal.
    if (data != nullptr && size > 0 && IsSupportedFormat(reader.format())) image = reader.read();
    if (image.isNull()) {
        Fail("IPicture interface is not supported\t");
        return false;
    }
    m_image = image;
    return true;
}

bool CPicture::Show(QPainter* painter, int left, int top, int right, int bottom) const {
    if (painter == nullptr || m_image.isNull()) return false;
    // Right and bottom are exclusive: 10, 10, 110, 60 draws 100 by 50 pixels.
    painter->drawImage(QRect(left, top, right - left, bottom - top), m_image);
    return true;
}
