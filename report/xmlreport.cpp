#include "report/xmlreport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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

// Writes all bytes; false on an error.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates a new, unique temporary file beside path; -1 on failure.
int CreateTempBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()), counter++);
        tempPath = path + suffix;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A file path as message text: the file system's bytes as Windows-1252 where they convert,
// otherwise with "?" for every byte outside ASCII.
std::string PathText(const std::string& path) {
    std::string text;
    if (Ravik2::Utf8ToCp1252(path, text)) return text;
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
                out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        }
    }
    return out;
}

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
    std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

bool CXmlReportFile::Open(const std::string& folder, const std::string& name, const std::string& title) {
    Discard();
    m_folder = folder;
    m_name = name;
    m_path = folder + "/" + name + ".xml";
    m_fd = CreateTempBeside(m_path, m_tempPath);
    if (m_fd < 0) {
        const int error = errno;
        Ravik2::Trace("CXmlReportFile::Open -- cannot create %s: %s", m_tempPath.c_str(),
                      std::strerror(error));
        m_tempPath.clear();
        m_shell.ShowMessage(CreateFileMessage(m_path, error));
        return false;
    }
    m_error = 0;
    m_buffer.clear();
    WriteLine("<?xml-stylesheet type=\"text/xsl\" href=\"" + name + ".xsl\"?>");
    WriteLine("<XML>");
    WriteLine("<Report Date='" + (m_date.empty() ? Today() : m_date) + "' Title='" + title +
              "' CompanyName='Dazizud Tech Ltd' PageBreak='PAGE-BREAK-AFTER: always' ShowComments='0'/>");
    return true;
}

void CXmlReportFile::WriteLine(std::string_view text) {
    if (m_fd < 0) return;
    m_buffer += ToUtf8(text);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kFlushSize) Flush();
}

void CXmlReportFile::Flush() {
    if (m_error == 0 && !WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
        m_error = errno;
        Ravik2::Trace("CXmlReportFile::WriteLine -- write error on %s: %s", m_tempPath.c_str(),
                      std::strerror(m_error));
    }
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
    if (m_fd < 0) return false;
    Flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && m_error == 0) {
        m_error = errno;
        Ravik2::Trace("CXmlReportFile::Close -- close error on %s: %s", m_tempPath.c_str(),
                      std::strerror(m_error));
    }
    std::string message;
    if (m_error != 0) {
        message = CreateFileMessage(m_path, m_error);
    } else if (PlaceStylesheet(message) && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        Ravik2::Trace("CXmlReportFile::Close -- cannot replace %s: %s", m_path.c_str(), std::strerror(error));
        message = CreateFileMessage(m_path, error);
    }
    if (!message.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    if (message.empty()) return true;
    m_shell.ShowMessage(message);
    return false;
}

void CXmlReportFile::Discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_buffer.clear();
}

bool CXmlReportFile::ShowInBrowser() {
    if (m_shell.OpenDocument(m_path)) return true;
    m_shell.ShowMessage(kErrorShowingReport);
    return false;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, int* error) {
    std::string tempPath;
    const int fd = CreateTempBeside(path, tempPath);
    if (fd < 0) {
        if (error != nullptr) *error = errno;
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    int reason = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) ::unlink(tempPath.c_str());
    if (error != nullptr) *error = reason;
    return ok;
}

}  // namespace Zorede
