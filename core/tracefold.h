#pragma once
// Folding of repeated log lines. A site whose devices do not answer makes the same lines for
// every device in one step (a request sent, a send failed); written each, they would rotate the
// start of the log away within a minute. Lines of one kind (one format text of Trace) are
// written as they come for the first few of each second; the rest of that second are counted,
// and one line with their count and the last of them is written when the second is over (at
// the next line of any kind, or at FlushTraceFolds).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ravik2 {

class CTraceFold {
public:
    static constexpr uint64_t kWindowMs = 1000;  // the second a kind's lines are counted in
    static constexpr int kShown = 3;             // lines of a kind written as they come per second

    // nowMs: a monotonic clock in milliseconds (the steady clock when empty).
    explicit CTraceFold(std::function<uint64_t()> nowMs = {});

    // Whether the line of the kind is written; summaries receives the count lines of kinds
    // whose second is over, to be written before it.
    bool Admit(const char* kind, const std::string& message, std::vector<std::string>& summaries);
    // The count lines of every kind with lines counted; every count starts again.
    void Flush(std::vector<std::string>& summaries);

    // The count line: "... and N more like this within a second: <message>".
    static std::string Summary(int count, const std::string& last);

private:
    struct Window {
        uint64_t start = 0;
        int shown = 0;
        int folded = 0;
        std::string last;  // the last line counted
    };
    void Close(Window& window, std::vector<std::string>& summaries);

    std::function<uint64_t()> m_now;
    std::mutex m_mutex;
    std::unordered_map<const char*, Window> m_windows;
};

// The fold of Trace's lines to the application log.
CTraceFold& TraceFold();
// Writes the count lines still open to the application log (at the program's end).
void FlushTraceFolds();

}  // namespace Ravik2
