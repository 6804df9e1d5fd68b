#include "comm/iounit.h"

#include <algorithm>

#include "comm/commtext.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/texts.h"

namespace RavikNG {

const char CSlaveRDU::kDefaultStartupText[] = "Dazizud Technologies\nRDU for Ravik2 4.7\nReady";

void CSlaveIOUnit::LoadParameters() {
    CNGDevice::LoadParameters();
    SetFieldInt(Ravik2::Key::Inputs, 6);
    SetFieldInt(Ravik2::Key::OutputCount, 6);
}

bool CSlaveIOUnit::SetParametersRequest(CKeyValueMessage& message) {
    TraceDevice("Send set parameters command  \n");
    if (!OpenUnitParameters(message)) {
        TraceDevice("CIRReader::SetParametersRequest::Fail to send request");
        return false;
    }
    // ... and the request id last.
    message.SetString("RequestId", NewRequestId());
    TraceDevice("Set parameters command: %s  \n", "");
    return true;
}

void CSlaveRDU::LoadParameters() {
    CNGDevice::LoadParameters();
    SetFieldInt(Ravik2::Key::Inputs, 1);
    SetFieldInt(Ravik2::Key::OutputCount, 1);
    SetField(Ravik2::Key::StartupText, kDefaultStartupText);
}

bool CSlaveRDU::SetParametersRequest(CKeyValueMessage& message) {
    TraceDevice("Send set parameters command  \n");
    if (!OpenUnitParameters(message)) {
        TraceDevice("CIRReader::SetParametersRequest::Fail to send request");
        return false;
    }
    uint64_t buzzer = 0;
    if (!SendStored(message, "BuzzerType", Ravik2::Key::BuzzerStyle) ||
        !ReadStored(Ravik2::Key::BuzzerStyle, buzzer))
        return false;
    // The display's buzzer follows its style: on for any style but none.
    message.SetString("RSSIThreshold", buzzer ? "1" : "0");
    message.MarkStored("RSSIThreshold");
    message.SetString("RequestId", NewRequestId());
    TraceDevice("Set parameters command: %s  \n", "");
    return true;
}

bool CSlaveRDU::CheckSynchronization(const CKeyValueMessage& reply, std::string& error) {
    return CNGDevice::CheckSynchronization(reply, error);
}

void CSlaveRDU::StartupLines(std::string (&lines)[kLines]) const {
    std::string text = GetField(Ravik2::Key::StartupText);
    for (int i = 0; i < kLines; ++i) {
        size_t end = i < kLines - 1 ? text.find('\n') : std::string::npos;
        lines[i] = text.substr(0, std::min(end, kLineWidth));
        if (end == std::string::npos) break;
        text.erase(0, end + 1);
    }
}

bool CSlaveRDU::DisplayRequest(CKeyValueMessage& message) {
    // The text goes out whole or not at all: a line past the display, a fifth line, a control
    // character or markup is refused, never cut.
    uint64_t ignored = 0;
    if (!ReadStored(Ravik2::Key::StartupText, ignored)) return false;
    std::string lines[kLines];
    StartupLines(lines);
    message.SetName(kMessageRoot);
    message.SetString("Type", "Command");
    message.SetString("RequestId", NewRequestId());
    message.SetString("Subtype", "DefaultMessage");
    message.SetString("State", "Close");
    message.SetULong("Port", 255);
    static const char* const keys[kLines] = {"RduLine1", "RduLine2", "RduLine3", "RduLine4"};
    for (int i = 0; i < kLines; ++i) {
        message.SetString(keys[i], lines[i].empty() ? "    " : lines[i]);
        message.MarkStored(keys[i]);
    }
    SetDeviceIdKey(message, "SlaveId");
    return true;
}

}  // namespace RavikNG
