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
    m_path = folder + "/" + name + ".xml";
    m_fd = CreateTempBeside(m_path, m_tempPath);
    if (m_fd < 0) {
        Ravik2::Trace("CXmlReportFile::Open -- cannot create %s: %s", m_tempPath.c_str(),
                      std::strerror(errno));
        m_tempPath.clear();
        m_shell.ShowMessage(kErrorCreatingFile);
        return false;
    }
    m_failed = false;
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
    if (!m_failed && !WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
        Ravik2::Trace("CXmlReportFile::WriteLine -- write error on %s: %s", m_tempPath.c_str(),
                      std::strerror(errno));
        m_failed = true;
    }
    m_buffer.clear();
}

bool CXmlReportFile::Close() {
    if (m_fd < 0) return false;
    Flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !m_failed) {
        Ravik2::Trace("CXmlReportFile::Close -- close error on %s: %s", m_tempPath.c_str(),
                      std::strerror(errno));
        m_failed = true;
    }
    if (!m_failed && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        Ravik2::Trace("CXmlReportFile::Close -- cannot replace %s: %s", m_path.c_str(), std::strerror(errno));
        m_failed = true;
    }
    if (m_failed) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_shell.ShowMessage(kErrorCreatingFile);
        return false;
    }
    m_tempPath.clear();
    return true;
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

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
    std::string tempPath;
    const int fd = CreateTempBeside(path, tempPath);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tempPath.c_str());
    return ok;
}

}  // namespace Zorede
