#include "badges/xlsformulas.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace Badges::Sheet {

namespace {

constexpr size_t kMaxFile = size_t{256} << 20;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

uint16_t U16(const std::string& b, size_t at) {
    return at + 2 <= b.size() ? static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                                      static_cast<unsigned char>(b[at + 1]) << 8)
                              : 0;
}
uint32_t U32(const std::string& b, size_t at) {
    return at + 4 <= b.size()
               ? static_cast<uint32_t>(U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16)
               : 0;
}

// A compound document held in memory: its sector allocation table and streams by chain.
struct Compound {
    std::string file;
    size_t sectorSize = 512;
    std::vector<uint32_t> fat;

    size_t Sectors() const { return file.size() / sectorSize; }
    // The bytes of the chain from first, at most size of them; empty on a broken chain.
    std::string Chain(uint32_t first, size_t size) const {
        std::string out;
        for (uint32_t s = first; s != kEndOfChain && out.size() < size; s = fat[s]) {
            const size_t at = (static_cast<size_t>(s) + 1) * sectorSize;
            if (s >= fat.size() || at + sectorSize > file.size() || out.size() > file.size()) return {};
            out.append(file, at, sectorSize);
        }
        if (out.size() > size) out.resize(size);
        return out;
    }
    bool Load() {
        if (file.size() < 512 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return false;
        const uint16_t shift = U16(file, 0x1E);
        if (shift < 7 || shift > 16) return false;
        sectorSize = size_t{1} << shift;
        std::vector<uint32_t> fatSectors;
        for (size_t i = 0; i < 109; ++i) fatSectors.push_back(U32(file, 0x4C + i * 4));
        uint32_t difat = U32(file, 0x44);
        for (size_t guard = 0; difat < Sectors() && guard < Sectors(); ++guard) {
            const size_t at = (static_cast<size_t>(difat) + 1) * sectorSize;
            for (size_t i = 0; i + 4 < sectorSize; i += 4) fatSectors.push_back(U32(file, at + i));
            difat = U32(file, at + sectorSize - 4);
        }
        for (const uint32_t s : fatSectors) {
            const size_t at = (static_cast<size_t>(s) + 1) * sectorSize;
            if (s >= Sectors() || at + sectorSize > file.size()) continue;
            for (size_t i = 0; i < sectorSize; i += 4) fat.push_back(U32(file, at + i));
        }
        // Every chain ends within as many steps as there are entries: a loop is cut short.
        for (uint32_t& next : fat)
            if (next >= fat.size()) next = kEndOfChain;
        return !fat.empty();
    }
};

// The workbook stream ("Workbook", or "Book" of older files), read from the mini stream when small.
std::string WorkbookStream(const Compound& doc) {
    const std::string dir = doc.Chain(U32(doc.file, 0x30), doc.file.size());
    std::string root;
    for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
        std::string name;
        const size_t bytes = std::min<size_t>(U16(dir, at + 0x40), 64);
        for (size_t i = 0; i + 2 < bytes; i += 2) name += static_cast<char>(dir[at + i]);  // without its end
        const uint32_t start = U32(dir, at + 0x74), size = U32(dir, at + 0x78);
        if (dir[at + 0x42] == 5) root = doc.Chain(start, doc.file.size());
        if (dir[at + 0x42] != 2 || (name != "Workbook" && name != "Book")) continue;
        if (size >= U32(doc.file, 0x38)) return doc.Chain(start, size);
        // A small stream lives in the mini stream, in 64-byte sectors of its own table.
        const std::string miniFat = doc.Chain(U32(doc.file, 0x3C), doc.file.size());
        std::string out;
        for (uint32_t s = start, guard = 0;
             s != kEndOfChain && out.size() < size && guard < miniFat.size() / 4;
             s = U32(miniFat, size_t{s} * 4), ++guard) {
            if (size_t{s} * 64 + 64 > root.size() || size_t{s} * 4 + 4 > miniFat.size()) return {};
            out.append(root, size_t{s} * 64, 64);
        }
        out.resize(std::min<size_t>(out.size(), size));
        return out;
    }
    return {};
}

// A BIFF8 text: a character count of `countBytes` bytes, an option byte, then 8-bit or 16-bit
// characters; as UTF-8.
std::string Text(const std::string& b, size_t at, size_t countBytes) {
    const size_t count = countBytes == 1 ? static_cast<unsigned char>(b.size() > at ? b[at] : 0) : U16(b, at);
    at += countBytes;
    const bool wide = at < b.size() && (b[at] & 1) != 0;
    ++at;
    std::string out;
    for (size_t i = 0; i < count && at + (wide ? 2 : 1) <= b.size(); ++i, at += wide ? 2 : 1) {
        const uint32_t c = wide ? U16(b, at) : static_cast<unsigned char>(b[at]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The formula results of the substream that starts at `at`.
void SheetValues(const std::string& book, size_t at, FormulaValues& values) {
    std::pair<uint32_t, uint32_t> pendingText{UINT32_MAX, 0};
    for (; at + 4 <= book.size();) {
        const uint16_t type = U16(book, at), length = U16(book, at + 2);
        const std::string data = book.substr(at + 4, length);
        at += 4 + length;
        if (type == 0x000A) return;  // EOF of the sheet
        if (type == 0x0207 && pendingText.first != UINT32_MAX) values[pendingText] = Text(data, 0, 2);
        // A shared, array or table formula may stand between a FORMULA and its STRING.
        if (type != 0x04BC && type != 0x0221 && type != 0x0236) pendingText.first = UINT32_MAX;
        if (type != 0x0006 || data.size() < 14) continue;
        const std::pair<uint32_t, uint32_t> cell{U16(data, 0), U16(data, 2)};
        if (U16(data, 12) != 0xFFFF) {
            double number = 0;
            std::memcpy(&number, data.data() + 6, sizeof number);
            char text[64];
            std::snprintf(text, sizeof text, "%.15g", number);
            values[cell] = text;
        } else if (data[6] == 0) {
            pendingText = cell;  // the text follows in a STRING record
        } else if (data[6] == 1) {
            values[cell].assign(1, data[8] != 0 ? '1' : '0');
        }
    }
}

}  // namespace

FormulaValues ReadFormulaValues(const std::string& path, const std::string& sheet,
                                bool (*same)(const char*, const std::string&)) {
    FormulaValues values;
    Compound doc;
    std::ifstream in(path, std::ios::binary);
    doc.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (doc.file.size() > kMaxFile || !doc.Load()) return values;
    const std::string book = WorkbookStream(doc);
    // The globals: a BOUNDSHEET record per sheet, with the offset of its substream.
    for (size_t at = 0; at + 4 <= book.size();) {
        const uint16_t type = U16(book, at), length = U16(book, at + 2);
        const std::string data = book.substr(at + 4, length);
        at += 4 + length;
        if (type == 0x000A) break;
        if (type == 0x0085 && data.size() >= 8 && same(Text(data, 6, 1).c_str(), sheet)) {
            SheetValues(book, U32(data, 0), values);
            break;
        }
    }
    return values;
}

}  // namespace Badges::Sheet
