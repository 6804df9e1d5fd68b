/*
 * Writes a report as lines of XML, converted from Windows-1252 to UTF-8, and puts it in place of
 * the earlier one once it is whole. A row is collected attribute by attribute in an element,
 * rendered as one line and handed to the report file, which buffers it. Open comes first, then the
 * lines, then Close; the browser is started on the path that Open has set. A write failure on the
 * way is remembered and shown to the user by Close, so the code that adds rows has nothing to
 * check.
 */
#include "report/xmlreport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/cp1252.h"
#include "core/log.h"
#include "core/texts.h"
#include "report/stylesheets.h"
#include "report/zoredetext.h"

namespace Zorede {
namespace {

constexpr size_t kFlushSize = 1 << 16;

// A file path as message text: the file system's bytes as Windows-1252 where they convert,
// otherwise with "?" for every byte outside ASCII.
std::string PathText(const std::string& path) {
    std::string text;
    if (Ravik2::Utf8ToCp1252(path, text)) return text;
    // The fallback starts again from the path's own bytes, so a character of two UTF-8 bytes shows
    // as two question marks.
    text = path;
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return text;
}

// "Error creating file", and on a line of its own which file and why.
std::string CreateFileMessage(const std::string& path, int error) {
    return std::string(kErrorCreatingFile) + "\n" +
           FormatResourceString(IDS_REPORT_FILE_REASON, {PathText(path), std::strerror(error)});
}

}  // namespace

std::string ToUtf8(std::string_view text) {
    return Ravik2::Cp1252ToUtf8(text);
}

// Both quote characters are replaced, so the result fits the single-quoted attributes of Render.
// Tab and line breaks become references because an XML parser turns the bare characters in an
// attribute into spaces.
std::string CXmlElement::Escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // The cast matters where char is signed: a byte such as 0xE9 would otherwise be
                // negative, count as below 0x20 and become a question mark.
                out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        }
    }
    return out;
}

// Stores the value as it stands, so markup must be escaped before: AddText does that, and numbers
// need none. Both lists grow together, since Render pairs them by index.
void CXmlElement::AddRaw(std::string_view name, std::string value) {
    m_names.emplace_back(name);
    m_values.push_back(std::move(value));
}

void CXmlElement::AddText(std::string_view name, std::string_view value) {
    AddRaw(name, Escape(value));
}

void CXmlElement::AddIndex(uint32_t n) {
    AddUInt("Index", n + 1);
}

void CXmlElement::AddUInt(std::string_view name, uint32_t value) {
    AddRaw(name, std::to_string(value));
}

void CXmlElement::AddHex(std::string_view name, uint32_t value) {
    // A 32-bit value has at most eight hex digits, so 16 bytes are enough; 255 gives FF.
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    AddRaw(name, text);
}

std::string CXmlElement::Render() const {
    std::string line;
    line.reserve(64 + m_tag.size() * 2 + m_names.size() * 24);
    line += '<';
    line += m_tag;
    line += ' ';
    for (size_t i = 0; i < m_names.size(); ++i) {
        line += m_names[i];
        line += "='";
        line += m_values[i];
        line += "' ";
    }
    line += " ></";
    line += m_tag;
    line += '>';
    return line;
}

CXmlReportFile::~CXmlReportFile() {
    Discard();
}

std::string CXmlReportFile::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, and nothing is padded: 5 March 2024 gives
    // 5/3/2024.
    std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

bool CXmlReportFile::Open(const std::string& folder, const std::string& name, const std::string& title) {
    Discard();
    m_folder = folder;
    m_name = name;
    m_path = folder + "/" + name + ".xml";
    if (!m_writer.Open(m_path)) {
        Ravik2::Trace("CXmlReportFile::Open -- %s", m_writer.Reason().c_str());
        m_shell.ShowMessage(CreateFileMessage(m_path, m_writer.Error()));
        return false;
    }
    m_open = true;
    m_error = 0;
    m_buffer.clear();
    WriteLine("<?xml-stylesheet type=\"text/xsl\" href=\"" + name + ".xsl\"?>");
    WriteLine("<XML>");
    WriteLine("<Report Date='" + (m_date.empty() ? Today() : m_date) + "' Title='" + title +
              "' CompanyName='Dazizud Tech Ltd' PageBreak='PAGE-BREAK-AFTER: always' ShowComments='0'/>");
    return true;
}

void CXmlReportFile::WriteLine(std::string_view text) {
    if (!m_open) return;
    m_buffer += ToUtf8(text);
    m_buffer += "\r\n";
    // The buffer goes out once it holds 65536 bytes or more; what is left after the last line is
    // written by Close.
    if (m_buffer.size() >= kFlushSize) Flush();
}

void CXmlReportFile::Flush() {
    if (m_error == 0 && !m_writer.Write(m_buffer)) {
        m_error = m_writer.Error();
        Ravik2::Trace("CXmlReportFile::WriteLine -- %s", m_writer.Reason().c_str());
    }
    // Emptied after a failure too: later lines are then dropped here, and m_error keeps the first
    // reason.
    m_buffer.clear();
}

// The stylesheet the file's first line names has to stand beside the report, or the browser
// shows the report without its layout. A report whose stylesheet is missing and cannot be
// written has failed; an earlier stylesheet is kept as it is.
bool CXmlReportFile::PlaceStylesheet(std::string& message) const {
    if (StylesheetText(m_name).empty()) return true;  // a report without a stylesheet of ours
    int error = 0;
    if (WriteStylesheetIfMissing(m_folder, m_name, &error)) return true;
    message = CreateFileMessage(m_folder + "/" + m_name + ".xsl", error) + "\n" +
              GetResourceString(IDS_REPORT_NO_STYLESHEET);
    return false;
}

bool CXmlReportFile::Close() {
    if (!m_open) return false;
    // The last lines must be out before m_error is tested, or a failure in them would go unseen.
    Flush();
    m_open = false;
    // Stays empty on success. The stylesheet is placed before the commit, so when that fails the
    // earlier report has not been replaced yet.
    std::string message;
    if (m_error != 0) {
        message = CreateFileMessage(m_path, m_error);
    } else if (PlaceStylesheet(message) && !m_writer.Commit()) {
        Ravik2::Trace("CXmlReportFile::Close -- %s", m_writer.Reason().c_str());
        message = CreateFileMessage(m_path, m_writer.Error());
    }
    m_writer.Discard();
    if (message.empty()) return true;
    m_shell.ShowMessage(message);
    return false;
}

void CXmlReportFile::Discard() {
    m_open = false;
    m_writer.Discard();
    m_buffer.clear();
}

bool CXmlReportFile::ShowInBrowser() {
    if (m_shell.OpenDocument(m_path)) return true;
    m_shell.ShowMessage(kErrorShowingReport);
    return false;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error) {
    Ravik2::CFileWriter writer;
    const bool ok = writer.Open(path) && writer.Write(bytes) && writer.Commit();
    // Set on success as well, so the return value is what tells a failure.
    if (error != nullptr) *error = writer.Error();
    return ok;
}

}  // namespace Zorede
