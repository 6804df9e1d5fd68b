// The store's texts: the memory a loaded file's text is kept in, and the file form of the
// whole store as a save writes it.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/storestate.h"

namespace Ravik2::store {

FileText::FileText(size_t size) : m_data(static_cast<char*>(std::malloc(std::max<size_t>(size, 1)))) {
    if (m_data) m_size = size;
}

FileText::FileText(FileText&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

FileText& FileText::operator=(FileText&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

FileText::~FileText() {
    std::free(m_data);
}

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// The largest mmap threshold the allocator takes (mallopt(3)).
constexpr size_t kLargestThreshold = size_t{32} << 20;
}  // namespace

void ReserveHeap(size_t bytes) {
    // The block (the room and a huge page to align it) and the threshold above it stay within
    // the largest threshold, which a larger store's load then takes in part.
    bytes = std::min(bytes, kLargestThreshold - 2 * kHugePage);
    if (bytes < 2 * kHugePage) return;
    const size_t size = bytes + kHugePage;
    // A block of the size then comes from the heap's top, and stays there, free, once it is
    // released (as the allocator's own adaptation keeps blocks it has seen freed).
    if (!mallopt(M_MMAP_THRESHOLD, static_cast<int>(size + kHugePage)) ||
        !mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * size)))
        return;
    void* block = std::malloc(size);
    if (!block) return;
    const auto start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    ::madvise(reinterpret_cast<void*>(start), bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    std::free(block);
}

void StoreState::Serialize(std::string& out) const {
    const std::vector<CCacheRecord*>& records = Records();
    // The exact size first, then one pass of copies.
    size_t total = 0;
    for (const CCacheRecord* record : records) {
        total += record->idText.size() + 6;  // "[id]\r\n" and the closing "\r\n"
        for (const Field& field : record->fields) {
            total += field.key->text.size() + field.value.Size() + 3;  // "key=value\r\n"
            if (field.value.HasNewline()) {
                const std::string_view value = field.value.View();
                total += static_cast<size_t>(std::count(value.begin(), value.end(), '\n'));
            }
        }
    }
    const size_t start = out.size();
    out.resize(start + total);
    char* p = out.data() + start;
    const auto put = [&p](std::string_view text) {
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    for (const CCacheRecord* record : records) {
        *p++ = '[';
        put(record->idText);
        put("]\r\n");
        for (const Field& field : record->fields) {
            put(field.key->text);
            *p++ = '=';
            if (field.value.HasNewline()) {
                for (char c : field.value.View()) {
                    if (c == '\n') {
                        *p++ = '\\';
                        *p++ = 'n';
                    } else {
                        *p++ = c;
                    }
                }
            } else {
                put(field.value.View());
            }
            put("\r\n");
        }
        put("\r\n");
    }
}

}  // namespace Ravik2::store
