/*
 * Holds a colour as RGB bytes and as hue, luminance and saturation, and converts between the two
 * only when the other form is asked for. Two flags tell which form is current; ToHLS and ToRGB
 * refresh a stale one and return at once otherwise. A setter first brings its own form up to date,
 * changes one part and then marks the other form stale. Colours also go to text by name or hex
 * digits, with the names taken from a fixed table that is addressed by index.
 */
#include "controls/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The value has red in the lowest byte, the reverse of the usual hex notation: "aliceblue" is
// 0x00FFF8F0, so red F0, green F8 and blue FF.
struct NamedColor {
    COLORREF value;
    const char* name;
};

// The CSS/X11 named colours in alphabetical order, with both spellings "gray" and "grey" and
// the aliases "aqua"/"cyan" and "fuchsia"/"magenta".
constexpr NamedColor kNamedColors[] = {
    {0x00FFF8F0, "aliceblue"},
    {0x00D7EBFA, "antiquewhite"},
    {0x00FFFF00, "aqua"},
    {0x00D4FF7F, "aquamarine"},
    {0x00FFFFF0, "azure"},
    {0x00DCF5F5, "beige"},
    {0x00C4E4FF, "bisque"},
    {0x00000000, "black"},
    {0x00CDEBFF, "blanchedalmond"},
    {0x00FF0000, "blue"},
    {0x00E22B8A, "blueviolet"},
    {0x002A2AA5, "brown"},
    {0x0087B8DE, "burlywood"},
    {0x00A09E5F, "cadetblue"},
    {0x0000FF7F, "chartreuse"},
    {0x001E69D2, "chocolate"},
    {0x00507FFF, "coral"},
    {0x00ED9564, "cornflowerblue"},
    {0x00DCF8FF, "cornsilk"},
    {0x003C14DC, "crimson"},
    {0x00FFFF00, "cyan"},
    {0x008B0000, "darkblue"},
    {0x008B8B00, "darkcyan"},
    {0x000B86B8, "darkgoldenrod"},
    {0x00A9A9A9, "darkgray"},
    {0x00006400, "darkgreen"},
    {0x006BB7BD, "darkkhaki"},
    {0x008B008B, "darkmagenta"},
    {0x002F6B55, "darkolivegreen"},
    {0x00008CFF, "darkorange"},
    {0x00CC3299, "darkorchid"},
    {0x0000008B, "darkred"},
    {0x007A96E9, "darksalmon"},
    {0x008FBC8F, "darkseagreen"},
    {0x008B3D48, "darkslateblue"},
    {0x004F4F2F, "darkslategray"},
    {0x00D1CE00, "darkturquoise"},
    {0x00D30094, "darkviolet"},
    {0x009314FF, "deeppink"},
    {0x00FFBF00, "deepskyblue"},
    {0x00696969, "dimgray"},
    {0x00FF901E, "dodgerblue"},
    {0x002222B2, "firebrick"},
    {0x00F0FAFF, "floralwhite"},
    {0x00228B22, "forestgreen"},
    {0x00FF00FF, "fuchsia"},
    {0x00DCDCDC, "gainsboro"},
    {0x00FFF8F8, "ghostwhite"},
    {0x0000D7FF, "gold"},
    {0x0020A5DA, "goldenrod"},
    {0x00808080, "gray"},
    {0x00008000, "green"},
    {0x002FFFAD, "greenyellow"},
    {0x00808080, "grey"},
    {0x00F0FFF0, "honeydew"},
    {0x00B469FF, "hotpink"},
    {0x005C5CCD, "indianred"},
    {0x0082004B, "indigo"},
    {0x00F0FFFF, "ivory"},
    {0x008CE6F0, "khaki"},
    {0x00FAE6E6, "lavender"},
    {0x00F5F0FF, "lavenderblush"},
    {0x0000FC7C, "lawngreen"},
    {0x00CDFAFF, "lemonchiffon"},
    {0x00E6D8AD, "lightblue"},
    {0x008080F0, "lightcoral"},
    {0x00FFFFE0, "lightcyan"},
    {0x00D2FAFA, "lightgoldenrodyellow"},
    {0x00D3D3D3, "lightgray"},
    {0x0090EE90, "lightgreen"},
    {0x00C1B6FF, "lightpink"},
    {0x007AA0FF, "lightsalmon"},
    {0x00AAB220, "lightseagreen"},
    {0x00FACE87, "lightskyblue"},
    {0x00998877, "lightslategray"},
    {0x00DEC4B0, "lightsteelblue"},
    {0x00E0FFFF, "lightyellow"},
    {0x0000FF00, "lime"},
    {0x0032CD32, "limegreen"},
    {0x00E6F0FA, "linen"},
    {0x00FF00FF, "magenta"},
    {0x00000080, "maroon"},
    {0x00AACD66, "mediumaquamarine"},
    {0x00CD0000, "mediumblue"},
    {0x00D355BA, "mediumorchid"},
    {0x00DB7093, "mediumpurple"},
    {0x0071B33C, "mediumseagreen"},
    {0x00EE687B, "mediumslateblue"},
    {0x009AFA00, "mediumspringgreen"},
    {0x00CCD148, "mediumturquoise"},
    {0x008515C7, "mediumvioletred"},
    {0x00701919, "midnightblue"},
    {0x00FAFFF5, "mintcream"},
    {0x00E1E4FF, "mistyrose"},
    {0x00B5E4FF, "moccasin"},
    {0x00ADDEFF, "navajowhite"},
    {0x00800000, "navy"},
    {0x00E6F5FD, "oldlace"},
    {0x00008080, "olive"},
    {0x00238E6B, "olivedrab"},
    {0x0000A5FF, "orange"},
    {0x000045FF, "orangered"},
    {0x00D670DA, "orchid"},
    {0x00AAE8EE, "palegoldenrod"},
    {0x0098FB98, "palegreen"},
    {0x00EEEEAF, "paleturquoise"},
    {0x009370DB, "palevioletred"},
    {0x00D5EFFF, "papayawhip"},
    {0x00B9DAFF, "peachpuff"},
    {0x003F85CD, "peru"},
    {0x00CBC0FF, "pink"},
    {0x00DDA0DD, "plum"},
    {0x00E6E0B0, "powderblue"},
    {0x00800080, "purple"},
    {0x000000FF, "red"},
    {0x008F8FBC, "rosybrown"},
    {0x00E16941, "royalblue"},
    {0x0013458B, "saddlebrown"},
    {0x007280FA, "salmon"},
    {0x0060A4F4, "sandybrown"},
    {0x00578B2E, "seagreen"},
    {0x00EEF5FF, "seashell"},
    {0x002D52A0, "sienna"},
    {0x00C0C0C0, "silver"},
    {0x00EBCE87, "skyblue"},
    {0x00CD5A6A, "slateblue"},
    {0x00908070, "slategray"},
    {0x00FAFAFF, "snow"},
    {0x007FFF00, "springgreen"},
    {0x00B48246, "steelblue"},
    {0x008CB4D2, "tan"},
    {0x00808000, "teal"},
    {0x00D8BFD8, "thistle"},
    {0x004763FF, "tomato"},
    {0x00D0E040, "turquoise"},
    {0x00EE82EE, "violet"},
    {0x00B3DEF5, "wheat"},
    {0x00FFFFFF, "white"},
    {0x00F5F5F5, "whitesmoke"},
    {0x0000FFFF, "yellow"},
    {0x0032CD9A, "yellowgreen"},
};
constexpr int kNamedColorCount = static_cast<int>(sizeof kNamedColors / sizeof kNamedColors[0]);

// One channel of the HLS to RGB conversion, 0..1.
float Channel(float m1, float m2, float hue) {
    // One turn is enough because ToRGB passes the hue shifted by at most 120 degrees, provided the
    // stored hue lies within 0 to 360.
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    // Around the circle a channel climbs from m1 to m2 over the first 60 degrees, stays at m2 up
    // to 180, falls back by 240 and rests at m1. With m1 = 0 and m2 = 1, hue 30 gives 0.5 and hue
    // 210 gives 0.5 again.
    if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
    if (hue < 180.0f) return m2;
    if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
    return m1;
}

std::uint8_t ToByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negation so that NaN also ends here as 0 and never reaches the cast.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    // Cuts off the fraction: 0.5 becomes 127.5 and then 127.
    return static_cast<std::uint8_t>(scaled);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Marks a character that is no hex digit; FromHexText tests for it.
    return -1;
}

}  // namespace

CColor::CColor(COLORREF rgb)
    : m_red(static_cast<std::uint8_t>(RedOf(rgb))),
      m_green(static_cast<std::uint8_t>(GreenOf(rgb))),
      m_blue(static_cast<std::uint8_t>(BlueOf(rgb))) {}

// Luminance comes before saturation in the arguments. The RGB bytes stay stale until something
// first reads them.
CColor::CColor(float hue, float luminance, float saturation)
    : m_hue(hue), m_saturation(saturation), m_luminance(luminance), m_rgbValid(false), m_hlsValid(true) {}

CColor CColor::FromIndex(int index) {
    // An index outside the table yields the default colour, not an error.
    if (index < 0 || index >= kNamedColorCount) return CColor();
    return CColor(kNamedColors[index].value);
}

// Const although it writes, since it only fills in the other form of the same colour. For red 255,
// green 128, blue 0 the luminance is 255 / 510 = 0.5, the saturation 255 / (510 - 255) = 1 and the
// hue 60 * (6 + 1 - 0.498), about 390, which wraps to about 30.
void CColor::ToHLS() const {
    if (m_hlsValid) return;
    const int maxValue = std::max({m_red, m_green, m_blue});
    const int minValue = std::min({m_red, m_green, m_blue});
    m_luminance = static_cast<float>(maxValue + minValue) / 510.0f;
    // Greys have no hue, and the divisions by delta below would be by zero.
    if (maxValue == minValue) {
        m_saturation = 0.0f;
        m_hue = 0.0f;
    } else {
        const float delta = static_cast<float>(maxValue - minValue);
        const float sum = static_cast<float>(maxValue + minValue);
        // The divisor cannot be zero: two different channel values sum to more than 0 and less
        // than 510.
        m_saturation = m_luminance < 0.5f ? delta / sum : delta / (510.0f - sum);
        const float red = static_cast<float>(maxValue - m_red) / delta;
        const float green = static_cast<float>(maxValue - m_green) / delta;
        const float blue = static_cast<float>(maxValue - m_blue) / delta;
        // Later tests win when two channels share the maximum.
        if (m_red == maxValue) m_hue = 60.0f * (6.0f + blue - green);
        if (m_green == maxValue) m_hue = 60.0f * (2.0f + red - blue);
        if (m_blue == maxValue) m_hue = 60.0f * (4.0f + green - red);
        if (m_hue >= 360.0f) m_hue -= 360.0f;
    }
    m_hlsValid = true;
}

void CColor::ToRGB() const {
    if (m_rgbValid) return;
    // Without saturation the hue plays no part, and the luminance alone sets all three bytes.
    if (m_saturation == 0.0f || std::isnan(m_saturation)) {
        m_red = m_green = m_blue = ToByte(m_luminance);
    } else {
        // m2 is the highest and m1 the lowest channel value, with the luminance midway between
        // them. Luminance 0.5 and saturation 1 give m2 = 1 and m1 = 0.
        const float m2 = m_luminance < 0.5f ? m_luminance * (1.0f + m_saturation)
                                            : m_luminance + m_saturation - m_luminance * m_saturation;
        const float m1 = 2.0f * m_luminance - m2;
        // Red and blue read the same curve as green, a third of a turn ahead and behind. At hue 0
        // with m1 = 0 and m2 = 1, red reads 120 degrees and gets 255, green reads 0 and blue 240,
        // and both get 0.
        m_red = ToByte(Channel(m1, m2, m_hue + 120.0f));
        m_green = ToByte(Channel(m1, m2, m_hue));
        m_blue = ToByte(Channel(m1, m2, m_hue - 120.0f));
    }
    m_rgbValid = true;
}

std::uint8_t CColor::GetRed() const {
    // The comma runs the conversion before the byte is read; the other getters work the same way.
    return ToRGB(), m_red;
}
std::uint8_t CColor::GetGreen() const {
    return ToRGB(), m_green;
}
std::uint8_t CColor::GetBlue() const {
    return ToRGB(), m_blue;
}

void CColor::SetBlue(std::uint8_t blue) {
    // Red and green must be current before the HLS form is dropped, and a later conversion would
    // otherwise overwrite the new blue.
    ToRGB();
    m_blue = blue;
    m_hlsValid = false;
}

float CColor::GetHue() const {
    return ToHLS(), m_hue;
}
float CColor::GetSaturation() const {
    return ToHLS(), m_saturation;
}
float CColor::GetLuminance() const {
    return ToHLS(), m_luminance;
}

// The value is stored as given, without wrapping. On a grey it leaves the RGB result as it was,
// because ToRGB ignores the hue when the saturation is 0.
void CColor::SetHue(float hue) {
    ToHLS();
    m_hue = hue;
    m_rgbValid = false;
}
void CColor::SetLuminance(float luminance) {
    // Fetches hue and saturation first, as they are what the new RGB bytes will be built from.
    // White set to luminance 0.5 keeps saturation 0 and becomes 127, 127, 127.
    ToHLS();
    m_luminance = luminance;
    m_rgbValid = false;
}

COLORREF CColor::GetRGB() const {
    ToRGB();
    return MakeColorRef(m_red, m_green, m_blue);
}

std::string CColor::ToText() const {
    const COLORREF value = GetRGB();
    // Searching from the end picks the later of two names for one value: "cyan" over "aqua",
    // "magenta" over "fuchsia", "grey" over "gray".
    for (int i = kNamedColorCount - 1; i >= 0; --i)
        if (kNamedColors[i].value == value) return kNamedColors[i].name;
    char text[8];
    // The bytes are current because GetRGB ran above. The text is red first, and its seven
    // characters and the terminator fill the buffer exactly.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", m_red, m_green, m_blue);
    return text;
}

// Reads three digit pairs, red first, from the very start of the text, so a leading "#" is refused
// and anything after the sixth character is ignored. "FF8000" gives 255, 128, 0. On failure the
// colour is not kept but reset to the default one.
bool CColor::FromHexText(std::string_view text) {
    int bytes[3];
    bool ok = text.size() >= 6;
    for (int i = 0; ok && i < 3; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        ok = high >= 0 && low >= 0;
        bytes[i] = high * 16 + low;
    }
    *this = ok ? CColor(MakeColorRef(bytes[0], bytes[1], bytes[2])) : CColor();
    return ok;
}

int CColor::NamedColorCount() {
    return kNamedColorCount;
}

// Gives an empty string, not null, for an index outside the table; valid ones run from 0 to
// NamedColorCount() - 1 and match FromIndex.
const char* CColor::NamedColorName(int index) {
    return index >= 0 && index < kNamedColorCount ? kNamedColors[index].name : "";
}
