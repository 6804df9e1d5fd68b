/*
 * Converts between the program's Windows-1252 texts and QString, passing through UTF-8 in both
 * directions, and shortens long texts for display.
 */
#include "controls/qtext.h"

#include "core/cp1252.h"
#include "core/texts.h"

QString ToQ(std::string_view cp1252) {
    return QString::fromStdString(Ravik2::Cp1252ToUtf8(cp1252));
}

QString ToQShown(std::string_view cp1252) {
    // One character per byte: the prefix converted is the prefix shown.
    const auto shown = static_cast<size_t>(kShownTextChars);
    if (cp1252.size() <= shown) return ToQ(cp1252);
    return ToQ(cp1252.substr(0, shown)) + QChar(0x2026);
}

QString ShownText(QString text) {
    if (text.size() <= kShownTextChars) return text;
    // A text of 1200 characters comes out as 1000 plus the ellipsis, 1001 in all.
    text.truncate(kShownTextChars);
    return text + QChar(0x2026);
}

bool FromQ(const QString& text, std::string& out) {
    return Ravik2::Utf8ToCp1252(text.toStdString(), out);
}

bool StoredOrEdited(const QString& text, const std::string& stored, std::string& out, qsizetype fieldChars) {
    // With fieldChars 5 and "ABCDEFG" stored, the field shows "ABCDE"; if it still does, all seven
    // characters are returned.
    if (text.size() <= fieldChars && text == ToQ(stored).left(fieldChars)) {
        out = stored;
        return true;
    }
    return FromQ(text, out);
}

QString ResText(int id) {
    return ToQ(GetResourceString(id));
}

QValidator::State CCp1252Validator::validate(QString& input, int&) const {
    std::string bytes;
    // Only the success of the conversion counts here; the bytes are dropped.
    return FromQ(input, bytes) ? Acceptable : Invalid;
}
