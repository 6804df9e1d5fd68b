#pragma once
// A colour value kept both as RGB bytes and as hue, luminance and saturation, converted lazily
// in either direction, with a text form that uses the CSS/X11 colour names. Plain C++: the
// widgets turn a COLORREF into a QColor through controls/qcolorref.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A colour as the Parts write it: 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF MakeColorRef(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The transparent list's and the grid's "no fill".
constexpr COLORREF kNoFillColor = 0x07FFFFFF;
// The icon button's hollow face: no fill.
constexpr COLORREF kHollowColor = 0x7FFFFFFF;
// Text drawn on a page background.
constexpr COLORREF kAmberText = 0x0075D2FA;

class CColor {
public:
    CColor() : CColor(COLORREF{0}) {}
    explicit CColor(COLORREF rgb);
    CColor(float hue, float luminance, float saturation);
    // Colour of an entry of the named table; black for an index outside it.
    static CColor FromIndex(int index);
    // A text as FromHexText reads it.
    explicit CColor(std::string_view text) { FromHexText(text); }

    std::uint8_t GetRed() const;
    std::uint8_t GetGreen() const;
    std::uint8_t GetBlue() const;
    void SetBlue(std::uint8_t blue);
    // Degrees, 0 <= hue < 360; saturation and luminance 0..1.
    float GetHue() const;
    float GetSaturation() const;
    float GetLuminance() const;
    void SetHue(float hue);
    void SetLuminance(float luminance);
    COLORREF GetRGB() const;

    // The name of an exactly equal table entry (the later of two names with one value), else
    // "#RRGGBB".
    std::string ToText() const;
    // Three two-digit hexadecimal numbers without '#'; on failure the colour becomes black and
    // the result is false. Names are not read.
    bool FromHexText(std::string_view text);

    static int NamedColorCount();
    static const char* NamedColorName(int index);

private:
    void ToRGB() const;
    void ToHLS() const;

    mutable std::uint8_t m_red = 0, m_green = 0, m_blue = 0;
    mutable float m_hue = 0, m_saturation = 0, m_luminance = 0;
    mutable bool m_rgbValid = true;
    mutable bool m_hlsValid = false;
};
