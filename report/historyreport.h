#pragma once
// The history report: one "HistoryTable" row per event of a master's history file, with the
// names of devices, inputs and badges taken from the same device's image.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/historyfile.h"
#include "report/imagereport.h"
#include "report/reportshell.h"
#include "report/xmlreport.h"

namespace Zorede {

inline constexpr const char* kErrorInvalidHeader = "Invalid header";
inline constexpr const char* kErrorParsingLocalProc = "Error parsing local proc bin file";

class CHistoryReport {
public:
    explicit CHistoryReport(IReportShell& shell);

    // The image model; the caller loads the device's image into it before WriteReport.
    CImageReport& Image() { return m_image; }

    void SetReportFolder(std::string folder) { m_folder = std::move(folder); }
    // Pins the report's header date ("D/M/YYYY"); today's date when empty.
    void SetReportDate(std::string date) { m_date = std::move(date); }

    // Takes the history file (its first 131,072 bytes), writes "History.xml" into the report
    // folder and opens it. Only the records the file holds are events: none past its end, and
    // none in the all-zero slots after a bank's last written one. False after a message: a
    // file shorter than its header, "Invalid header" for a history without the magic, or the
    // file layer's message. A report made from an image without its magic (no names) or from a
    // history shorter than a whole one is followed by a message that says so.
    bool WriteReport(std::span<const uint8_t> source);
    // Writes the row of a non-empty record and yields true; false for an empty slot.
    bool WriteRecord(const HistoryRecord& record, uint32_t row, CXmlReportFile& file) const;

    // "hh:mm:ss  dd/mm/20yy" of a packed time.
    static std::string FormatTime(uint32_t packed);

private:
    std::string Notes(size_t held, uint32_t rows) const;

    IReportShell& m_shell;
    CImageReport m_image;
    std::string m_folder;
    std::string m_date;
    std::vector<uint8_t> m_history;
};

}  // namespace Zorede
