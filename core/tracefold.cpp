#include "core/tracefold.h"

#include <chrono>

#include "core/lpstring.h"

namespace Ravik2 {

namespace {

uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CTraceFold::CTraceFold(std::function<uint64_t()> nowMs) : m_now(nowMs ? std::move(nowMs) : SteadyMs) {}

std::string CTraceFold::Summary(int count, const std::string& last) {
    std::string text = "... and " + std::to_string(count) + " more like this within a second: " + last;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void CTraceFold::Close(Window& window, std::vector<std::string>& summaries) {
    if (window.folded > 0) summaries.push_back(Summary(window.folded, window.last));
    window = Window{};
}

bool CTraceFold::Admit(const char* kind, const std::string& message, std::vector<std::string>& summaries) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const uint64_t now = m_now();
    // Kinds whose second is over give their count now; kinds quiet that long are forgotten.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (it->first != kind && now - it->second.start >= kWindowMs) {
            Close(it->second, summaries);
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
    Window& window = m_windows[kind];
    if (window.shown == 0 || now - window.start >= kWindowMs) {
        Close(window, summaries);
        window.start = now;
    }
    if (window.shown < kShown) {
        ++window.shown;
        return true;
    }
    ++window.folded;
    window.last = message;
    return false;
}

void CTraceFold::Flush(std::vector<std::string>& summaries) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto& [kind, window] : m_windows) Close(window, summaries);
    m_windows.clear();
}

CTraceFold& TraceFold() {
    static CTraceFold fold;
    return fold;
}

}  // namespace Ravik2
