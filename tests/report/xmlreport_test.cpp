/*
 * Checks the report writer from one element rendered as text, through the file that takes such
 * lines, to the stylesheet beside it. A CXmlReportFile goes through Open, WriteLine and Close,
 * then ShowInBrowser, and the tests look at what the folder holds after a completed, discarded,
 * abandoned or failed run. Messages and opened paths are read back from a FakeShell.
 */
#include "report/xmlreport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "fakeshell.h"
#include "report/stylesheets.h"
#include "tempdir.h"

namespace {

using Zorede::CXmlElement;
using Zorede::CXmlReportFile;

// The date and title must match what WritesHeaderAndUtf8Lines passes in, since the whole file is
// compared byte for byte, CRLF line ends included.
constexpr const char* kHeader =
    "<?xml-stylesheet type=\"text/xsl\" href=\"Zorede.xsl\"?>\r\n"
    "<XML>\r\n"
    "<Report Date='9/12/2026' Title='Ravik Local Proc Report' CompanyName='Dazizud Tech Ltd' "
    "PageBreak='PAGE-BREAK-AFTER: always' ShowComments='0'/>\r\n";

TEST(XmlElement, EscapesValuesSoTheyNeverEndAnAttribute) {
    struct Case {
        const char* value;
        const char* escaped;
    };
    // An ampersand is escaped even where it already begins an entity, so the reader gets the value
    // back unchanged. Tab, line feed and carriage return become character references because an
    // XML parser would turn the bare characters in an attribute into spaces. The other control
    // characters have no legal form in XML 1.0 and become question marks.
    const Case cases[] = {
        {"a&b<c>", "a&amp;b&lt;c&gt;"},
        {"it's \"x\"", "it&apos;s &quot;x&quot;"},
        {"&amp;", "&amp;amp;"},
        {"\x01\x08\x0B\x0C\x1F", "?????"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"\xE9\x80\x81\x7F", "\xE9\x80\x81\x7F"},  // converted to UTF-8 when written
    };
    for (const Case& c : cases) EXPECT_EQ(CXmlElement::Escape(c.value), c.escaped) << c.value;
}

TEST(XmlElement, RendersOneLineWithAnEmptyBody) {
    CXmlElement tz("TzTable");
    // AddIndex takes a zero-based index and writes it one-based, so 0 gives Index='1'.
    tz.AddIndex(0);
    tz.AddText("StartTime", "08:00:00");
    tz.AddText("EndTime", "17:00:00");
    tz.AddText("Days", "Mon,Tue");
    tz.AddText("HolidayType", "");
    EXPECT_EQ(tz.Render(),
              "<TzTable Index='1' StartTime='08:00:00' EndTime='17:00:00' Days='Mon,Tue' HolidayType=''  "
              "></TzTable>");

    // The largest 32-bit value must not come out negative. Hex is upper case without prefix or
    // padding, and zero still gives one digit.
    CXmlElement numbers("Row");
    numbers.AddUInt("U", 4294967295u);
    numbers.AddHex("H", 0xAB34CD56u);
    numbers.AddHex("Z", 0);
    EXPECT_EQ(numbers.Render(), "<Row U='4294967295' H='AB34CD56' Z='0'  ></Row>");
    EXPECT_EQ(CXmlElement("Empty").Render(), "<Empty  ></Empty>");
}

TEST(XmlReportFile, WritesHeaderAndUtf8Lines) {
    TempDir dir;
    FakeShell shell;
    CXmlReportFile file(shell);
    file.SetDate("9/12/2026");
    ASSERT_TRUE(file.Open(dir.path, "Zorede", "Ravik Local Proc Report"));
    // The line goes in as Windows-1252 and reaches the disk as UTF-8: byte E9 becomes C3 A9, and
    // byte 80, the euro sign, becomes E2 82 AC. WriteLine adds the line end itself.
    file.WriteLine("<Row Name='Caf\xE9 \x80'  ></Row>");
    file.WriteLine("</XML>");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(file.Path(), dir.File("Zorede.xml"));
    EXPECT_EQ(ReadAll(dir.File("Zorede.xml")),
              std::string(kHeader) + "<Row Name='Caf\xC3\xA9 \xE2\x82\xAC'  ></Row>\r\n</XML>\r\n");
    EXPECT_TRUE(shell.messages.empty());
    // The report and the stylesheet it names; no temporary file left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Zorede.xsl")));
}

TEST(XmlReportFile, TodayIsTheLocalDateWithoutLeadingZeros) {
    const std::string today = CXmlReportFile::Today();
    EXPECT_TRUE(std::regex_match(today, std::regex("[1-9][0-9]?/[1-9][0-9]?/[0-9]{4}"))) << today;
}

TEST(XmlReportFile, ReplacesTheEarlierReportOnlyWhenComplete) {
    TempDir dir;
    FakeShell shell;
    WriteAll(dir.File("History.xml"), "earlier");
    {
        CXmlReportFile file(shell);
        ASSERT_TRUE(file.Open(dir.path, "History", "T"));
        file.WriteLine("<Row  ></Row>");
        file.Discard();
    }
    {
        CXmlReportFile file(shell);
        ASSERT_TRUE(file.Open(dir.path, "History", "T"));
        file.WriteLine("<Row  ></Row>");
        // Destroyed without Close: an unfinished report.
    }
    // Neither Discard nor destruction without Close may touch the earlier file; only the completed
    // run below replaces it.
    EXPECT_EQ(ReadAll(dir.File("History.xml")), "earlier");
    CXmlReportFile file(shell);
    ASSERT_TRUE(file.Open(dir.path, "History", "T"));
    ASSERT_TRUE(file.Close());
    EXPECT_NE(ReadAll(dir.File("History.xml")), "earlier");
    // The report and the stylesheet it names; no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
    EXPECT_EQ(ReadAll(dir.File("History.xsl")), Zorede::StylesheetText("History"));
}

TEST(XmlReportFile, UncreatableFileShowsErrorCreatingFile) {
    TempDir dir;
    FakeShell shell;
    CXmlReportFile file(shell);
    EXPECT_FALSE(file.Open(dir.File("missing"), "Zorede", "T"));
    EXPECT_EQ(shell.messages,
              std::vector<std::string>{"Error creating file\n" + dir.File("missing") +
                                       "/Zorede.xml could not be written: No such file or directory"});
    // After a failed Open there is nothing to finish, so Close reports failure too.
    EXPECT_FALSE(file.Close());
}

TEST(XmlReportFile, WriteErrorKeepsTheEarlierReport) {
    TempDir dir;
    WriteAll(dir.File("Zorede.xml"), "earlier");
    // A child process whose file size limit makes the writes fail part-way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit cannot be raised again by an ordinary process, so it is set in a child. The child
    // leaves through _exit, which runs no destructors: otherwise its copy of dir would delete the
    // folder the parent still has to inspect.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 100000 bytes fails with EFBIG instead of killing the
        // child.
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FakeShell shell;
        CXmlReportFile file(shell);
        if (!file.Open(dir.path, "Zorede", "T")) ::_exit(2);
        // Each row takes 60 bytes with its CRLF, so 20000 rows make 1200000 bytes, twelve times
        // the limit.
        for (int i = 0; i < 20000; ++i)
            file.WriteLine("<Row Name='a row of some length to fill the file'  ></Row>");
        const bool closed = file.Close();
        const std::string expected =
            "Error creating file\n" + dir.File("Zorede.xml") + " could not be written: File too large";
        ::_exit(!closed && shell.messages == std::vector<std::string>{expected} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(dir.File("Zorede.xml")), "earlier");
    // Only the earlier report is left. The child ran no destructor, so the failing calls
    // themselves must have removed the temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(XmlReportFile, BrowserFailureIsShown) {
    TempDir dir;
    FakeShell shell;
    shell.openSucceeds = false;
    CXmlReportFile file(shell);
    ASSERT_TRUE(file.Open(dir.path, "Zorede", "T"));
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.ShowInBrowser());
    // The path is recorded although opening fails, which shows that the browser was tried before
    // the message appeared.
    EXPECT_EQ(shell.opened, std::vector<std::string>{dir.File("Zorede.xml")});
    EXPECT_EQ(shell.messages, std::vector<std::string>{"Failed Showing report in browser"});
}

TEST(Stylesheets, WrittenWhenMissingAndKeptWhenPresent) {
    TempDir dir;
    ASSERT_TRUE(Zorede::WriteStylesheetIfMissing(dir.path, "History"));
    EXPECT_EQ(ReadAll(dir.File("History.xsl")), Zorede::StylesheetText("History"));
    WriteAll(dir.File("Zorede.xsl"), "the user's own");
    ASSERT_TRUE(Zorede::WriteStylesheetIfMissing(dir.path, "Zorede"));
    EXPECT_EQ(ReadAll(dir.File("Zorede.xsl")), "the user's own");
    EXPECT_FALSE(Zorede::WriteStylesheetIfMissing(dir.File("missing"), "Zorede"));
}

}  // namespace
