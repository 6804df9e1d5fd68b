#pragma once
// A prompter for UI tests: answers come from queues filled by the test, every call is recorded
// in order. Header-only and free of Qt, so any test folder can use it.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "controls/prompter.h"

namespace testsupport {

class CScriptedPrompter : public Controls::IShellPrompter {
public:
    struct Call {
        std::string kind;  // "box", "open", "save", "url"
        std::string caption;
        std::string text;  // box text, filter, or address
        Controls::BoxButtons buttons = Controls::BoxButtons::Ok;
        Controls::BoxIcon icon = Controls::BoxIcon::None;
    };

    // The next box answers this (IDOK, IDYES ...). Without a queued answer a box answers as if
    // closed: IDOK for OK only, IDNO for Yes/No, IDCANCEL for OK/Cancel.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // The next file chooser returns this path; std::nullopt cancels it. Without one it cancels.
    void QueueFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }
    // The next OpenUrl returns this (true without one).
    void QueueUrlResult(bool result) { m_urlResults.push_back(result); }

    const std::vector<Call>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // The texts of the boxes shown so far, then forgets every call.
    std::vector<std::string> TakeTexts() {
        std::vector<std::string> texts;
        for (const Call& call : m_calls) texts.push_back(call.text);
        m_calls.clear();
        return texts;
    }

    int MessageBox(const std::string& text, const std::string& caption, Controls::BoxButtons buttons,
                   Controls::BoxIcon icon) override {
        m_calls.push_back({"box", caption, text, buttons, icon});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        if (buttons == Controls::BoxButtons::Ok) return Controls::IDOK;
        return buttons == Controls::BoxButtons::YesNo ? Controls::IDNO : Controls::IDCANCEL;
    }
    bool ChooseOpenFile(const std::string& filter, const std::string&, std::string& path) override {
        return File("open", filter, path);
    }
    bool ChooseSaveFile(const std::string& filter, const std::string&, const std::string& defaultName,
                        std::string& path) override {
        const bool chosen = File("save", filter, path);
        m_calls.back().caption = defaultName;
        return chosen;
    }
    bool OpenUrl(const std::string& url) override {
        m_calls.push_back({"url", {}, url});
        if (m_urlResults.empty()) return true;
        const bool result = m_urlResults.front();
        m_urlResults.pop_front();
        return result;
    }

private:
    bool File(const char* kind, const std::string& filter, std::string& path) {
        m_calls.push_back({kind, {}, filter});
        if (m_files.empty()) return false;
        std::optional<std::string> next = m_files.front();
        m_files.pop_front();
        if (!next) return false;
        path = *next;
        return true;
    }

    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::deque<bool> m_urlResults;
    std::vector<Call> m_calls;
};

}  // namespace testsupport
