#pragma once
// The report viewer's model of an RF reader master's local-processing image and the
// definitions report built from it: six tables (badges, time zones, rules, actions, devices,
// inputs) written as an XML report. The model also serves the history report with the names
// of devices, inputs and badges.
//
// Every count read from the image is clamped to its table's size, so a damaged or hostile
// image never makes a scan leave the image.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/layout.h"
#include "report/historyfile.h"
#include "report/reportshell.h"
#include "report/xmlreport.h"

namespace Zorede {

// Texts of the engine that reach the user.
inline constexpr const char* kErrorParsingBin = "Error parsing BIN file";
inline constexpr const char* kErrorInvalidImage = "Empty or invalid image";

// The size of the viewer's image buffer: a file or transfer is read up to this size.
constexpr size_t kImageBufferSize = 0x20000;

// Reads up to kImageBufferSize bytes of a file into buffer (resized to what was read).
// False when the file cannot be opened or read, or is no regular file (a FIFO, a device, a
// folder).
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& buffer);

// Report wording of event codes and of event-data values, shared by both reports.
const char* GetReportEventName(uint32_t code);
const char* GetReportEventDataName(uint32_t code, uint32_t value);

class CImageReport {
public:
    explicit CImageReport(IReportShell& shell) : m_shell(shell) {}

    void SetReportFolder(std::string folder) { m_folder = std::move(folder); }
    // Pins the report's header date ("D/M/YYYY"); today's date when empty.
    void SetReportDate(std::string date) { m_date = std::move(date); }

    // Takes a copy of the image: the first 130,536 bytes of the source, a shorter source
    // zero-extended. False with "Error parsing BIN file" when no copy can be made. The names
    // are looked up only in an image with the magic: in any other, every look-up finds none.
    bool LoadImage(std::span<const uint8_t> source, std::string& error);
    // True when an image is loaded and begins with the magic.
    bool HasValidImage() const;

    // Writes the definitions report "Zorede.xml" into the report folder and opens it.
    // False with "Empty or invalid image" for a bad magic; false without a text when the file
    // could not be written (the file layer has shown its message).
    bool WriteReport(std::string& error);

    // Name look-ups; they never fail.
    // The name of the first device record whose id (or, with byLfId, LF id) is number;
    // "Unknown" when none matches.
    const std::string& GetDeviceName(uint32_t number, bool byLfId = false) const;
    // "Unknown Input" for input 32; otherwise the name of the first input entry of the device
    // with that input number; the empty text when none matches.
    std::string GetInputName(uint32_t deviceId, uint32_t input) const;
    // The source text of a history record: the input name for input events; the badge name
    // when the source is a known badge; otherwise the reporting device's name.
    std::string GetSourceName(const HistoryRecord& record) const;

    // Formatting of the report's values.
    static std::string FormatSeconds(uint32_t seconds);
    static std::string FormatDays(uint32_t mask);
    static std::string FormatHolidays(uint32_t mask);
    static std::string FormatBitList(uint32_t value);
    // A packed time in the long date-and-time form, e.g. "Tuesday, March 14, 1995, 12:41:29";
    // the empty text for day 0 or a time that is no valid date.
    static std::string FormatExpiry(uint32_t packed);
    static const char* GetActionName(uint8_t action);
    static std::string GetPortName(uint8_t port);
    static const char* GetDeviceTypeName(uint16_t code);

    // The counts as used: the stored counts clamped to the tables.
    int BadgeCount() const { return m_badgeCount; }
    int TriggerCount() const { return m_triggerCount; }
    int DeviceCount() const { return m_deviceCount; }

private:
    bool WriteBadgesTable(CXmlReportFile& file, std::string& error) const;
    void WriteTzTable(CXmlReportFile& file) const;
    void WriteTriggerTable(CXmlReportFile& file) const;
    void WriteActivationTable(CXmlReportFile& file) const;
    void WriteDevicesTable(CXmlReportFile& file) const;
    void WriteInputsTable(CXmlReportFile& file) const;
    std::string TriggerSourceText(int trigger) const;
    std::string ActionTargetText(uint32_t target) const;
    void BuildIndexes();

    IReportShell& m_shell;
    std::string m_folder;
    std::string m_date;
    std::unique_ptr<Ravik2::LPImage> m_image;
    int m_badgeCount = 0;
    int m_triggerCount = 0;
    int m_deviceCount = 0;
    // Per device record: its name as a text.
    std::vector<std::string> m_deviceNames;
    // First record of each device id, LF id, badge id and (device id, input number) input entry.
    std::unordered_map<uint32_t, int> m_deviceById;
    std::unordered_map<uint32_t, int> m_deviceByLfId;
    std::unordered_map<uint32_t, int> m_badgeById;
    std::unordered_map<uint64_t, int> m_inputEntry;
};

}  // namespace Zorede
