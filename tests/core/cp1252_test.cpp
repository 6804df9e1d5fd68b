#include "core/cp1252.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/cp1252case.h"

namespace {

TEST(Cp1252, EveryByteConvertsAndComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Ravik2::Cp1252ToUtf8(all);
    std::string back;
    ASSERT_TRUE(Ravik2::Utf8ToCp1252(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(Cp1252, BytesMapToTheirCodePoints) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {'A', "A"},
        {0x01, "\x01"},
        {0x80, "\xE2\x82\xAC"},  // euro sign
        {0x81, "\xC2\x81"},      // undefined in the code page: the C1 control
        {0x8D, "\xC2\x8D"},
        {0x8E, "\xC5\xBD"},      // Z with caron
        {0x99, "\xE2\x84\xA2"},  // trade mark
        {0x9F, "\xC5\xB8"},      // Y with diaeresis
        {0xA0, "\xC2\xA0"},
        {0xE9, "\xC3\xA9"},  // e acute
        {0xFF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(Ravik2::Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
        std::string back;
        ASSERT_TRUE(Ravik2::Utf8ToCp1252(c.utf8, back));
        EXPECT_EQ(back, std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(Cp1252, RefusesWhatItCannotHoldAndMalformedUtf8) {
    const char* refused[] = {
        "\xE4\xB8\xAD",      // a CJK character
        "\xF0\x9F\x98\x80",  // beyond the BMP
        "\xC3",              // truncated
        "\xC0\x80",          // overlong NUL
        "\xED\xA0\x80",      // surrogate
        "\x80",              // stray continuation byte
        "\xF8\x88\x80\x80\x80",
    };
    for (const char* text : refused) {
        std::string out = "unchanged";
        EXPECT_FALSE(Ravik2::Utf8ToCp1252(std::string("ok") + text, out)) << text;
        EXPECT_EQ(out, "unchanged");
    }
}

// The capitals table against python3's own reading of the code page: each byte's character made
// upper case, where the code page holds that capital as one character.
TEST(Cp1252, CapitalsAsUnicodeHasThem) {
    const char* script =
        "python3 -c \"import sys\n"
        "for b in range(256):\n"
        "  c = bytes([b]).decode('cp1252', errors='surrogateescape')\n"
        "  u = c.upper()\n"
        "  try: o = u.encode('cp1252')\n"
        "  except UnicodeEncodeError: o = bytes([b])\n"
        "  sys.stdout.write('%02x' % (o[0] if len(o) == 1 else b))\n\"";
    std::FILE* pipe = popen(script, "r");
    ASSERT_NE(pipe, nullptr);
    char text[600] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    ASSERT_EQ(n, 512u);
    for (int b = 0; b < 256; ++b) {
        const unsigned expected =
            static_cast<unsigned>(std::stoul(std::string(text + 2 * b, 2), nullptr, 16));
        EXPECT_EQ(static_cast<unsigned char>(Ravik2::Cp1252Upper(static_cast<char>(b))), expected) << b;
    }
    std::string upper;
    EXPECT_TRUE(
        Ravik2::ContainsNoCaseCp1252("Zo\xEB \x9A"
                                     "a",
                                     "O\xCB \x8A", upper));
    EXPECT_FALSE(
        Ravik2::ContainsNoCaseCp1252("Stra\xDF"
                                     "e",
                                     "SS", upper));
}

}  // namespace
