#include "rules/rulemessageform.h"

#include "core/cache.h"
#include "core/numbers.h"
#include "core/records.h"
#include "rules/rulestext.h"

namespace Rules {

namespace {}  // namespace

int CheckRuleMessage(const std::string& message) {
    return message.size() > kMaxRuleMessage ? IDS_MESSAGE_TOO_LONG : 0;
}

int ParseTimeRequired(const std::string& text, uint32_t& value) {
    // Blanks around the number are allowed, as the dialog's number fields have always taken them.
    uint64_t number = 0;
    if (Ravik2::ParseDecimal(text, 0, kMaxTimeRequired, number, " ") != Ravik2::ParseError::None)
        return IDS_BAD_TIME_REQUIRED;
    value = static_cast<uint32_t>(number);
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
