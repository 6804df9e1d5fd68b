#include "report/historyreport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/texts.h"
#include "report/zoredetext.h"

namespace Zorede {
namespace {

constexpr uint8_t kEventLf = 3;
constexpr uint8_t kEventInput = 7;
constexpr uint32_t kAnySourceNumber = 33;

uint32_t ReadU32(const std::vector<uint8_t>& buffer, size_t offset) {
    uint32_t value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

// The records of a bank that the file holds: those wholly inside its first `held` bytes, up to
// the last one that is not all zero. Slots past the end of the file, and the zero-filled ones
// after the last written slot, are no events.
int RecordsHeld(const std::vector<uint8_t>& buffer, size_t bank, size_t held) {
    constexpr size_t kRecord = sizeof(HistoryRecord);
    int count =
        held > bank ? static_cast<int>(std::min<size_t>((held - bank) / kRecord, kHistoryBankRecords)) : 0;
    while (count > 0) {
        const auto* record = buffer.data() + bank + (count - 1) * kRecord;
        if (std::any_of(record, record + kRecord, [](uint8_t b) { return b != 0; })) break;
        --count;
    }
    return count;
}

}  // namespace

CHistoryReport::CHistoryReport(IReportShell& shell)
    : m_shell(shell), m_image(shell), m_history(kHistorySize, 0) {}

std::string CHistoryReport::FormatTime(uint32_t packed) {
    char text[64];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u  %02u/%02u/20%02u", packed >> 15 & 0x1Fu,
                  packed >> 20 & 0x3Fu, packed >> 26 & 0x3Fu, packed >> 10 & 0x1Fu, (packed >> 6 & 0xFu) + 1,
                  packed & 0x3Fu);
    return text;
}

bool CHistoryReport::WriteReport(std::span<const uint8_t> source) {
    if (source.size() < sizeof Ravik2::kImageMagic) {
        Ravik2::Trace("CHistoryReport::WriteReport -- the history holds %zu bytes, no header", source.size());
        m_shell.ShowMessage(FormatResourceString(IDS_HISTORY_TOO_SHORT, {std::to_string(source.size())}));
        return false;
    }
    std::fill(m_history.begin(), m_history.end(), 0);
    std::copy_n(source.begin(), std::min(source.size(), m_history.size()), m_history.begin());
    if (ReadU32(m_history, 0) != Ravik2::kImageMagic) {
        m_shell.ShowMessage(kErrorInvalidHeader);
        return false;
    }
    CXmlReportFile file(m_shell);
    file.SetDate(m_date);
    if (!file.Open(m_folder, "History", "Ravik History Report")) return false;
    const size_t held = std::min(source.size(), m_history.size());
    uint32_t row = 0;
    for (size_t bank : {kHistoryBankB, kHistoryBankA}) {
        const int records = RecordsHeld(m_history, bank, held);
        for (int i = 0; i < records; ++i) {
            HistoryRecord record;
            std::memcpy(&record, m_history.data() + bank + i * sizeof record, sizeof record);
            if (WriteRecord(record, row, file)) ++row;
        }
    }
    file.WriteLine("</XML>");
    if (!file.Close()) return false;
    const std::string notes = Notes(held, row);
    if (!notes.empty()) m_shell.ShowMessage(notes);
    file.ShowInBrowser();
    return true;
}

// What the operator has to know about a report that was written: the image gave no names (an
// erased master's image is all zeros, yet its history holds its events), or the history is
// shorter than a whole one (a transfer that ended early).
std::string CHistoryReport::Notes(size_t held, uint32_t rows) const {
    std::string notes;
    if (!m_image.HasValidImage()) {
        Ravik2::Trace("CHistoryReport::WriteReport -- the image has no valid header: no names");
        notes = GetResourceString(IDS_HISTORY_IMAGE_UNREAD);
    }
    if (held < kHistorySize) {
        Ravik2::Trace("CHistoryReport::WriteReport -- the history holds %zu of %zu bytes, %u records", held,
                      kHistorySize, rows);
        if (!notes.empty()) notes += '\n';
        notes += FormatResourceString(
            IDS_HISTORY_SHORT, {std::to_string(held), std::to_string(kHistorySize), std::to_string(rows)});
    }
    return notes;
}

bool CHistoryReport::WriteRecord(const HistoryRecord& record, uint32_t row, CXmlReportFile& file) const {
    if (record.IsEmpty()) return false;
    const uint8_t code = record.EventCode();
    CXmlElement element("HistoryTable");
    element.AddIndex(row);
    element.AddText("Time", FormatTime(record.time));
    std::string device = code == kEventLf ? m_image.GetDeviceName(record.Value(), true)
                                          : m_image.GetDeviceName(record.deviceId);
    const std::string sourceName = m_image.GetSourceName(record);
    if (!sourceName.empty()) {
        element.AddText("SourceName", sourceName);
        uint32_t number = record.source;
        if (code == kEventInput)
            number += 1;
        else if (number == 0)
            number = 1;
        // Input 32 is any input: its events come from any device.
        if (code == kEventInput && number == kAnySourceNumber)
            device = "Any Device";
        else
            element.AddHex("SourceID", number);
    }
    element.AddText("DeviceName", device);
    element.AddText("Event", GetReportEventName(code));
    element.AddText("Data",
                    GetReportEventDataName(code, code == kEventLf ? record.deviceId : record.Value()));
    file.WriteElement(element);
    return true;
}

}  // namespace Zorede
