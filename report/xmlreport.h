#pragma once
// The XML report file of both reports: a stylesheet line, the root element "XML", a "Report"
// header element, one element per table row and the closing root tag, written in UTF-8 with
// CR LF line ends. Text given to the file is Windows-1252, as the image holds it.
//
// The report is written to a temporary file beside the final one and renamed over it only
// when it is complete, so a report that stops half-way leaves the earlier report in place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/filewriter.h"
#include "report/reportshell.h"

namespace Zorede {

// Messages of the file layer.
inline constexpr const char* kErrorCreatingFile = "Error creating file";
inline constexpr const char* kErrorShowingReport = "Failed Showing report in browser";

// Windows-1252 text to UTF-8.
std::string ToUtf8(std::string_view text);

// One table row: a tag and ordered attributes; rendered as one line with an empty body.
class CXmlElement {
public:
    explicit CXmlElement(std::string tag) : m_tag(std::move(tag)) {}

    // The value is escaped: markup characters become entities, tab, line feed and carriage
    // return become character references, and the other control characters that XML does
    // not allow become "?".
    void AddText(std::string_view name, std::string_view value);
    void AddIndex(uint32_t n);  // "Index" = n + 1
    void AddUInt(std::string_view name, uint32_t value);
    void AddHex(std::string_view name, uint32_t value);  // upper case, no prefix

    std::string Render() const;

    static std::string Escape(std::string_view value);

private:
    void AddRaw(std::string_view name, std::string value);

    std::string m_tag;
    std::vector<std::string> m_names;
    std::vector<std::string> m_values;
};

class CXmlReportFile {
public:
    explicit CXmlReportFile(IReportShell& shell) : m_shell(shell) {}
    ~CXmlReportFile();  // a report that was not closed is discarded
    CXmlReportFile(const CXmlReportFile&) = delete;
    CXmlReportFile& operator=(const CXmlReportFile&) = delete;

    // The header's date as "D/M/YYYY"; today's local date when not set.
    void SetDate(std::string date) { m_date = std::move(date); }
    static std::string Today();

    // Starts folder/name.xml and writes the stylesheet line, "<XML>" and the header. False
    // after "Error creating file" when the file cannot be created.
    bool Open(const std::string& folder, const std::string& name, const std::string& title);
    // Appends the text and CR LF, converted to UTF-8.
    void WriteLine(std::string_view text);
    void WriteElement(const CXmlElement& element) { WriteLine(element.Render()); }
    // Completes the file, writes the stylesheet its first line names when that is missing
    // (an earlier one is kept), and puts the report in place of any earlier one. False after
    // "Error creating file" with the file and the reason when a write failed or the stylesheet
    // cannot be written; the earlier report then stays.
    bool Close();
    // Drops an unfinished report; the earlier report stays.
    void Discard();
    // Opens the written report with the default handler; false after
    // "Failed Showing report in browser".
    bool ShowInBrowser();

    const std::string& Path() const { return m_path; }

private:
    void Flush();
    bool PlaceStylesheet(std::string& message) const;

    IReportShell& m_shell;
    std::string m_date;
    std::string m_folder;
    std::string m_name;
    std::string m_path;
    Ravik2::CFileWriter m_writer;
    bool m_open = false;
    std::string m_buffer;
    int m_error = 0;  // the first failure's errno
};

// Writes the bytes to path through a temporary file and a rename. False on any failure,
// leaving what was at path before, with the failure's errno in error when given.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error = nullptr);

}  // namespace Zorede
