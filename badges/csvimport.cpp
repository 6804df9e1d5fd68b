#include "badges/csvimport.h"

#include <algorithm>

#include "badges/badgestext.h"
#include "badges/sheetrow.h"
#include "badges/spreadsheetfile.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/cp1252.h"
#include "core/log.h"
#include "core/storeread.h"
#include "core/utils.h"

namespace Badges {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - at < length) return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

bool HasHighByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

}  // namespace

bool NeuronOfField(const std::string& field, std::string& neuron) {
    const size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string digits = field.substr(first, field.find_last_not_of(" \t") - first + 1);
    if (digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), IsHex)) return false;
    neuron = Ravik2::UInt64ToHex12(Ravik2::HexToUInt64(digits));
    return true;
}

bool CCsvImport::Open(const std::string& path) {
    m_lines.clear();
    m_utf8 = false;
    m_textId = 0;
    m_reason.clear();
    CSpreadsheetFile sheet(path, ",", false);
    if (!sheet.WasRead()) {
        m_textId = IDS_IMPORT_UNREADABLE;
        m_reason = sheet.GetLastError();
        return false;
    }
    m_lines.resize(static_cast<size_t>(sheet.GetTotalRows()));
    bool valid = true, high = false;
    for (int32_t row = 1; row <= sheet.GetTotalRows(); ++row) {
        std::string& line = m_lines[static_cast<size_t>(row) - 1];
        sheet.ReadRowText(line, row);
        if (row == 1 && line.compare(0, 3, kBom) == 0) line.erase(0, 3);
        if (line.find('\0') != std::string::npos) {
            m_lines.clear();
            m_textId = IDS_IMPORT_NUL_BYTES;
            return false;
        }
        if (HasHighByte(line)) {
            high = true;
            valid = valid && IsUtf8(line);
        }
    }
    m_utf8 = valid && high;
    return true;
}

ImportCounts CCsvImport::Run(CCache& cache) const {
    ImportCounts counts;
    Ravik2::CBadgeLowBits lowBits(cache);  // built once: an import of many lines stays linear
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (ImportLine(cache, static_cast<int>(i + 1), m_lines[i], lowBits))
            ++counts.imported;
        else
            ++counts.skipped;
    }
    return counts;
}

bool CCsvImport::ImportLine(CCache& cache, int number, const std::string& line,
                            Ravik2::CBadgeLowBits& lowBits) const {
    std::vector<std::string> fields;
    Sheet::SplitRow(line, ",", fields);
    if (fields.size() < 2) {
        Ravik2::Trace("line %d contains wrong number of fields (%d)", number,
                      static_cast<int>(fields.size()));
        return false;
    }
    std::string name = fields[0], neuron;
    if (!NeuronOfField(fields[1], neuron)) {
        Ravik2::Trace("line %d: \"%s\" is no badge RFID (1 to 12 hexadecimal digits)", number,
                      fields[1].c_str());
        return false;
    }
    if (m_utf8 && !Ravik2::Utf8ToCp1252(fields[0], name)) {
        Ravik2::Trace("line %d: the name \"%s\" holds a character Windows-1252 cannot hold", number,
                      fields[0].c_str());
        return false;
    }
    const uint64_t badgeId = Ravik2::HexToUInt64(neuron);
    if (const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(cache, badgeId, 0, &lowBits)) {
        if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly)
            Ravik2::Trace("Duplicate id, badge %s already uses this neuron.",
                          Ravik2::Name(cache, holder.record).c_str());
        else
            Ravik2::Trace("line %d: %s", number, Ravik2::HolderText(cache, holder, badgeId).c_str());
        return false;
    }
    const uint32_t id = cache.CreateRecord("RavikBadge");
    if (id == 0 || !cache.SetString(id, "Name", name) || !cache.SetString(id, "Neuron", neuron) ||
        !cache.SetInt(id, "Expiry", 255)) {
        Ravik2::Trace("line %d: the badge could not be stored", number);
        if (id != 0) cache.RemoveRecord(std::to_string(id));
        return false;
    }
    lowBits.Add(static_cast<uint32_t>(badgeId), id);
    return true;
}

}  // namespace Badges
