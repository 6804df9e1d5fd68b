#include "comm/message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using RavikNG::CKeyValueMessage;

namespace {

// "key=value" of every used slot, in slot order.
std::vector<std::string> Pairs(const CKeyValueMessage& m) {
    std::vector<std::string> out;
    for (size_t i = 0; i < CKeyValueMessage::SlotCount; ++i)
        if (!m.KeyAt(i).empty()) out.push_back(m.KeyAt(i) + "=" + m.ValueAt(i));
    return out;
}

CKeyValueMessage Parsed(const std::string& text) {
    CKeyValueMessage m;
    EXPECT_TRUE(m.FromText(text)) << text;
    return m;
}

}  // namespace

TEST(Message, NameAndKeyLimits) {
    CKeyValueMessage m;
    m.SetName(std::string(31, 'n'));
    EXPECT_EQ(m.GetName(), std::string(31, 'n'));
    m.SetName(std::string(32, 'x'));  // too long: unchanged
    EXPECT_EQ(m.GetName(), std::string(31, 'n'));

    EXPECT_TRUE(m.SetString(std::string(31, 'k'), "v"));
    EXPECT_FALSE(m.SetString(std::string(32, 'k'), "v"));
    EXPECT_FALSE(m.SetString("", "v"));
    EXPECT_EQ(m.Count(), 1u);

    EXPECT_TRUE(m.SetString("Long", std::string(63, 'a')));
    EXPECT_EQ(m.GetString("Long"), std::string(63, 'a'));
    EXPECT_TRUE(m.SetString("Long", std::string(500, 'b')));  // cut to the field
    EXPECT_EQ(m.GetString("Long"), std::string(63, 'b'));
}

TEST(Message, FullRecordRefusesNewKeysButUpdatesOldOnes) {
    CKeyValueMessage m;
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(m.SetULong(std::string("K").append(std::to_string(i)), i));
    const std::vector<std::string> before = Pairs(m);
    EXPECT_FALSE(m.SetString("New", "x"));
    EXPECT_EQ(Pairs(m), before);
    EXPECT_TRUE(m.SetString("k17", "changed"));
    EXPECT_EQ(m.GetString("K17"), "changed");
    EXPECT_EQ(m.KeyAt(17), "K17");  // keeps its first spelling and place
}

TEST(Message, KeysIgnoreCaseAndKeepInsertionOrder) {
    CKeyValueMessage m;
    m.SetName("Ravik");
    m.SetType("GetParams");
    m.SetString("RequestId", "1f");
    m.SetString("Neuron", "000102030405");
    m.SetString("REQUESTID", "20");
    EXPECT_EQ(m.GetString("requestid"), "20");
    EXPECT_EQ(m.GetString("TYPE"), "GetParams");
    EXPECT_EQ(m.GetString("Absent"), "");
    EXPECT_EQ(Pairs(m), (std::vector<std::string>{"Type=GetParams", "RequestId=20", "Neuron=000102030405"}));
    m.SetString("Percent", "100%d %s%n");
    EXPECT_EQ(m.GetString("percent"), "100%d %s%n");
}

TEST(Message, NumericRule) {
    struct {
        const char* value;
        int as_int;
        double as_float;
    } cases[] = {
        {"42", 42, 42.0}, {"-7", -7, -7.0},  {"12.7", 12, 12.7},
        {"-", 0, 0.0},    {"", 0, 0.0},      {"abc", 0, 0.0},
        {"+5", 0, 0.0},   {"0x10", 0, 0.0},  {" 5", 0, 0.0},
        {"5 ", 0, 0.0},   {"1e3", 0, 0.0},   {"--1", 0, 0.0},
        {".5", 0, 0.5},   {"1.2.3", 1, 1.2}, {"4294967295", -1, 4294967295.0},
    };
    for (const auto& c : cases) {
        CKeyValueMessage m;
        m.SetString("V", c.value);
        EXPECT_EQ(m.GetInt("v"), c.as_int) << '"' << c.value << '"';
        EXPECT_DOUBLE_EQ(m.GetFloat("v"), c.as_float) << '"' << c.value << '"';
    }
    CKeyValueMessage empty;
    EXPECT_EQ(empty.GetInt("Missing"), 0);
    EXPECT_EQ(empty.GetFloat("Missing"), 0.0);
}

// The program runs in the user's locale (Qt sets it from the environment); a device's "3.3"
// stays 3.3 where the locale writes decimals with a comma. The comma locale is compiled here
// from a one-category source, since the machine may have none installed.
TEST(Message, FloatsReadWithAPointInACommaLocale) {
    char folder[] = "/tmp/message_locale_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    std::FILE* source = std::fopen((dir + "/comma.src").c_str(), "w");
    ASSERT_NE(source, nullptr);
    std::fputs("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n",
               source);
    std::fclose(source);
    const std::string make =
        "localedef -c -i " + dir + "/comma.src -f UTF-8 " + dir + "/comma >/dev/null 2>&1";
    (void)std::system(make.c_str());  // -c writes the locale despite the missing categories
    setenv("LOCPATH", dir.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // glibc keeps the path list it builds from LOCPATH for the process
#endif
    const locale_t comma = newlocale(LC_NUMERIC_MASK, "comma", static_cast<locale_t>(nullptr));
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    if (!comma) GTEST_SKIP() << "localedef could not build a comma locale";
    const locale_t before = uselocale(comma);
    CKeyValueMessage m;
    m.SetString("Voltage", "3.3");
    const double volts = m.GetFloat("Voltage");
    uselocale(before);
    freelocale(comma);
    EXPECT_DOUBLE_EQ(volts, 3.3);
}

// Numbers that devices report are read saturating: beyond the int range they give the nearest
// limit (and say so) where atoi wraps around. The plain atoi-like reading is saturating too.
TEST(Message, ClampedIntSaturatesInsteadOfWrapping) {
    struct {
        const char* value;
        int32_t asClampedInt;  // GetClampedInt: the numeric rule, then saturation
        int32_t asAtoi;        // ClampedAtoi: atoi's reading, then saturation
        bool clamped;
    } cases[] = {
        {"4294967297", INT32_MAX, INT32_MAX, true},  // atoi: 1
        {"4294967296", INT32_MAX, INT32_MAX, true},  // atoi: 0
        {"2147483647", INT32_MAX, INT32_MAX, false},
        {"2147483648", INT32_MAX, INT32_MAX, true},
        {"-2147483648", INT32_MIN, INT32_MIN, false},
        {"-4294967297", INT32_MIN, INT32_MIN, true},
        {"99999999999999999999999", INT32_MAX, INT32_MAX, true},
        {"12.7", 12, 12, false},
        {"42", 42, 42, false},
        {" 5", 0, 5, false},
        {"+5", 0, 5, false},
        {"12x", 0, 12, false},
        {"abc", 0, 0, false},
        {"", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CKeyValueMessage m;
        m.SetString("V", c.value);
        bool clamped = !c.clamped;
        EXPECT_EQ(m.GetClampedInt("v", &clamped), c.asClampedInt);
        EXPECT_EQ(clamped, c.clamped);
        clamped = !c.clamped;
        EXPECT_EQ(RavikNG::ClampedAtoi(c.value, &clamped), c.asAtoi);
        EXPECT_EQ(clamped, c.clamped);
    }
    CKeyValueMessage empty;
    bool clamped = true;
    EXPECT_EQ(empty.GetClampedInt("Missing", &clamped), 0);
    EXPECT_FALSE(clamped);
}

TEST(Message, WriterTextForm) {
    CKeyValueMessage m;
    m.SetName("Ravik");
    m.SetType("GetParams");
    m.SetString("RequestId", "1f");
    m.SetString("Empty", "");
    EXPECT_EQ(
        m.ToText(),
        "<Ravik>\n\t<Type>GetParams</Type>\n\t<RequestId>1f</RequestId>\n\t<Empty></Empty>\n\t\n</Ravik>");
    EXPECT_EQ(CKeyValueMessage().ToText(), "<>\n\t\n</>");

    // The longest record is written whole.
    CKeyValueMessage full;
    full.SetName(std::string(31, 'N'));
    for (int i = 0; i < 32; ++i)
        full.SetString(std::string(29, 'k') + std::to_string(10 + i), std::string(63, 'v'));
    EXPECT_EQ(full.ToText().size(), 4294u);
    CKeyValueMessage back = Parsed(full.ToText());
    EXPECT_EQ(Pairs(back), Pairs(full));
}

TEST(Message, ParserFlattensAndNamesAfterTheRoot) {
    CKeyValueMessage m =
        Parsed("<Ravik>\n\t<Type>BadgeMessage</Type>\n\t<Data><A>1</A><B><C>deep</C></B></Data>\n</Ravik>");
    EXPECT_EQ(m.GetName(), "Ravik");
    EXPECT_EQ(Pairs(m), (std::vector<std::string>{"Type=BadgeMessage", "A=1", "C=deep"}));
}

TEST(Message, ParserCases) {
    struct {
        std::string text;
        const char* name;
        std::vector<std::string> pairs;
    } cases[] = {
        // an empty element is a pair with an empty value
        {"<Ravik><Type></Type></Ravik>", "Ravik", {"Type="}},
        // text outside elements is ignored
        {"junk<Ravik>x<Type>A</Type>y</Ravik>tail", "Ravik", {"Type=A"}},
        // a repeated key overwrites, in any case
        {"<Ravik><Type>A</Type><TYPE>B</TYPE></Ravik>", "Ravik", {"Type=B"}},
        // '<' and '>' in a value that form no element
        {"<Ravik><V>a<b>c</V></Ravik>", "Ravik", {"V=a<b>c"}},
        // a stray tag ends the parse; what was read is kept
        {"<Ravik><A>1</A></Ravik><Stray><B>2</B>", "Ravik", {"A=1"}},
        // the name is the last outermost element
        {"<First><A>1</A></First><Second><B>2</B></Second>", "Second", {"A=1", "B=2"}},
        // a single leaf at the top is a pair and the name
        {"<Type>Scan</Type>", "Type", {"Type=Scan"}},
        // closing tags match exactly (case-sensitive): the unmatched tag ends the inner parse
        {"<Ravik><a>1</A><b>2</b></Ravik>", "Ravik", {"Ravik=<a>1</A><b>2</b>"}},
        // the text stops at its first NUL
        {std::string("<R><A>1</A></R>\0<S><B>2</B></S>", 31), "R", {"A=1"}},
    };
    for (const auto& c : cases) {
        CKeyValueMessage m = Parsed(c.text);
        EXPECT_EQ(m.GetName(), c.name) << c.text;
        EXPECT_EQ(Pairs(m), c.pairs) << c.text;
    }
}

TEST(Message, TextThatHoldsNoElementChangesNothing) {
    for (const char* text :
         {"", "no tags at all", "<Ravik>", "<Ravik><Type>x</Ravik", "<Ravik", "</Ravik>"}) {
        CKeyValueMessage m;
        m.SetName("Keep");
        m.SetString("A", "1");
        EXPECT_FALSE(m.FromText(text)) << text;
        EXPECT_EQ(m.GetName(), "Keep");
        EXPECT_EQ(Pairs(m), std::vector<std::string>{"A=1"});
    }
}

TEST(Message, RoundTrip) {
    CKeyValueMessage m;
    m.SetName("Ravik");
    m.SetType("SetParams");
    m.SetString("RequestId", RavikNG::NewRequestId());
    m.SetString("Name", "Reader 1 & more %s");
    m.SetULong("Port", 7778);
    m.SetString("Blank", "");
    CKeyValueMessage back = Parsed(m.ToText());
    EXPECT_EQ(back.GetName(), "Ravik");
    EXPECT_EQ(Pairs(back), Pairs(m));
}

// Hostile text: nothing is ever written outside a field, and over-long parts are dropped or cut.
TEST(Message, HostileTextKeepsEveryLimit) {
    // A tag too long for a key or name: the element is skipped with its content.
    std::string long_tag(40, 't');
    CKeyValueMessage m = Parsed("<Ravik><" + long_tag + "><A>1</A></" + long_tag + "><B>2</B></Ravik>");
    EXPECT_EQ(m.GetName(), "Ravik");
    EXPECT_EQ(Pairs(m), std::vector<std::string>{"B=2"});

    // A long root tag: its leaves are read, the name stays as it was.
    CKeyValueMessage named;
    EXPECT_TRUE(named.FromText("<" + std::string(31, 'R') + "><A>1</A></" + std::string(31, 'R') + ">"));
    EXPECT_EQ(named.GetName(), std::string(31, 'R'));

    // A long value is cut to 63 characters.
    m = Parsed("<Ravik><V>" + std::string(5000, 'v') + "</V></Ravik>");
    EXPECT_EQ(m.GetString("V"), std::string(63, 'v'));

    // More than 32 elements: the first 32 are kept.
    std::string many = "<Ravik>";
    for (int i = 0; i < 40; ++i)
        many += "<K" + std::to_string(i) + ">" + std::to_string(i) + "</K" + std::to_string(i) + ">";
    m = Parsed(many + "</Ravik>");
    EXPECT_EQ(m.Count(), 32u);
    EXPECT_EQ(m.GetString("K31"), "31");
    EXPECT_EQ(m.GetString("K32"), "");
}

namespace {

// A chain of elements nested to the given depth, with distinct tags (a closing tag ends the first
// element of its name), holding "<Kn>n</Kn>" before the deeper element at each depth n listed in
// leaves, and "x" at the bottom.
std::string Nested(int depth, const std::vector<int>& leaves, bool shortTags) {
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto tag = [&](int i) {
        if (shortTags) return std::string{digits[i / 62], digits[i % 62]};
        return std::string("b").append(std::to_string(i));
    };
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text.append("<").append(tag(i)).append(">");
        const std::string n = std::to_string(i);
        if (std::find(leaves.begin(), leaves.end(), i) != leaves.end())
            text.append("<K").append(n).append(">").append(n).append("</K").append(n).append(">");
    }
    text += "x";
    for (int i = depth - 1; i >= 0; --i) text.append("</").append(tag(i)).append(">");
    return text;
}

}  // namespace

// Every leaf is a pair at whatever depth it sits, for any text a datagram holds and beyond: the
// parse keeps no depth limit and never overflows the stack.
TEST(Message, NestingFlattensAtAnyDepth) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        std::vector<std::string> pairs;
    };
    const std::vector<Case> cases = {
        {"the deepest chain of a full datagram", Nested(113, {}, true), "00", {"1O=x"}},
        {"leaves at the top, the middle and the bottom",
         Nested(100, {0, 50, 98}, true),
         "00",
         {"K0=0", "K50=50", "K98=98", "1B=x"}},
        {"far beyond a datagram", Nested(5000, {4000}, false), "b0", {"K4000=4000", "b4999=x"}},
    };
    ASSERT_LE(cases[0].text.size(), 1023u);
    ASSERT_LE(cases[1].text.size(), 1023u);
    for (const Case& c : cases) {
        CKeyValueMessage m = Parsed(c.text);
        EXPECT_EQ(m.GetName(), c.name) << c.what;
        EXPECT_EQ(Pairs(m), c.pairs) << c.what;
    }
}

// A datagram that fills the receive buffer has no NUL: the parser reads only what arrived.
TEST(Message, FullBufferDatagramIsReadOnlyToItsLength) {
    const std::string head = "<Ravik><Type>BadgeMessage</Type><Pad>", tail = "</Pad></Ravik>";
    const std::string exact = head + std::string(1024 - head.size() - tail.size(), 'p') + tail;
    ASSERT_EQ(exact.size(), 1024u);
    auto buffer = std::make_unique<char[]>(1024);  // exactly the received bytes: ASan sees any over-read
    std::copy(exact.begin(), exact.end(), buffer.get());
    CKeyValueMessage m;
    EXPECT_TRUE(m.FromText(std::string_view(buffer.get(), 1024)));
    EXPECT_EQ(m.GetString("Type"), "BadgeMessage");
    EXPECT_EQ(m.GetString("Pad"), std::string(63, 'p'));

    // Bytes after the received ones (an earlier, longer datagram) are not part of the message.
    std::string stale = head + std::string(1024 - head.size(), 'q') + tail;
    CKeyValueMessage cut;
    EXPECT_FALSE(cut.FromText(std::string_view(stale.data(), 1024)));
}

TEST(RequestId, CountsInHexFromZero) {
    RavikNG::ResetRequestCounter();
    EXPECT_EQ(RavikNG::NewRequestId(), "0");
    EXPECT_EQ(RavikNG::NewRequestId(), "1");
    std::string id;
    for (int i = 3; i <= 11; ++i) id = RavikNG::NewRequestId();
    EXPECT_EQ(id, "a");  // the 11th
    for (int i = 12; i <= 17; ++i) id = RavikNG::NewRequestId();
    EXPECT_EQ(id, "10");  // the 17th
}

TEST(RequestId, UniqueAcrossThreads) {
    constexpr int Threads = 8, PerThread = 2000;
    std::vector<std::vector<std::string>> ids(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < PerThread; ++i) ids[t].push_back(RavikNG::NewRequestId());
        });
    for (auto& w : workers) w.join();
    std::set<std::string> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(Threads * PerThread));
}

TEST(Message, DeviceScanRequest) {
    RavikNG::ResetRequestCounter();
    CKeyValueMessage m;
    CKeyValueMessage back = Parsed(m.BuildDeviceScan(7012));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(back.GetName(), "Ravik");
    EXPECT_EQ(back.GetString("Type"), "DeviceScan");
    EXPECT_EQ(back.GetString("Source"), host);
    EXPECT_EQ(back.GetString("ReplyPort"), "7012");
    EXPECT_EQ(back.GetString("RequestId"), "0");
    EXPECT_EQ(back.KeyAt(2), "ReplyIP");
}
