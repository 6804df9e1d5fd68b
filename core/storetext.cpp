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

FileText::FileText(size_t size) {
    // Over by one huge page, so that whole aligned huge pages fall inside the text.
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t length = size >= kHuge ? size + kHuge : std::max<size_t>(size, 1);
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    m_mapping = mapping;
    m_mapped = length;
    m_size = size;
    m_data = static_cast<char*>(mapping);
    if (size >= kHuge) {
        const auto address = reinterpret_cast<uintptr_t>(mapping);
        m_data = reinterpret_cast<char*>((address + kHuge - 1) & ~(kHuge - 1));
        ::madvise(m_data, size & ~(kHuge - 1), MADV_HUGEPAGE);
    }
}

FileText::FileText(FileText&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr)),
      m_mapped(std::exchange(other.m_mapped, 0)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)) {}

FileText& FileText::operator=(FileText&& other) noexcept {
    if (this != &other) {
        if (m_mapping) ::munmap(m_mapping, m_mapped);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

FileText::~FileText() {
    if (m_mapping) ::munmap(m_mapping, m_mapped);
}

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
// The largest mmap threshold the allocator takes (mallopt(3)).
constexpr size_t kLargestThreshold = size_t{32} << 20;
}  // namespace

void ReserveHeap(size_t bytes) {
    bytes = std::min(bytes, kLargestThreshold - kHugePage);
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
