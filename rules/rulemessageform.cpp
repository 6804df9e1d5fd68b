#include "rules/rulemessageform.h"

#include <cctype>

#include "core/cache.h"
#include "core/records.h"
#include "rules/rulestext.h"

namespace Rules {

namespace {}  // namespace

int CheckRuleMessage(const std::string& message) {
    return message.size() > kMaxRuleMessage ? IDS_MESSAGE_TOO_LONG : 0;
}

int ParseTimeRequired(const std::string& text, uint32_t& value) {
    // Blanks around the number are allowed, as the dialog's number fields have always taken them.
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return IDS_BAD_TIME_REQUIRED;
    uint32_t number = 0;
    for (size_t i = first; i <= last; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return IDS_BAD_TIME_REQUIRED;
        number = number * 10 + static_cast<uint32_t>(text[i] - '0');
        if (number > kMaxTimeRequired) return IDS_BAD_TIME_REQUIRED;
    }
    value = number;
    return 0;
}

bool WriteRuleMessage(CCache& store, uint32_t record, const std::string& message, bool timeShown,
                      uint32_t timeRequired) {
    namespace Key = Ravik2::Key;
    bool written = store.SetString(record, Key::DisplayMsg, message);
    written = store.SetULong(record, Key::TimeRequired, 0) && written;
    if (timeShown) written = store.SetULong(record, Key::TimeRequired, timeRequired) && written;
    return written;
}

}  // namespace Rules
