// Device message subcommands: read and write the text form of a message.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "comm/message.h"
#include "testkit.h"

namespace {

// message-parse: a message text on standard input; prints the name, then key=value per pair.
int Parse(const testkit::Args& args) {
    if (!args.empty()) return testkit::Fail("message-parse takes no arguments");
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    RavikNG::CKeyValueMessage message;
    if (!message.FromText(text)) return testkit::Fail("no message element in the input");
    std::printf("%s\n", message.GetName().c_str());
    for (size_t i = 0; i < RavikNG::CKeyValueMessage::SlotCount; ++i)
        if (!message.KeyAt(i).empty())
            std::printf("%s=%s\n", message.KeyAt(i).c_str(), message.ValueAt(i).c_str());
    return 0;
}

// message-format [NAME]: key=value lines on standard input; prints the text form (name "Ravik"
// unless given), without a final line feed.
int Format(const testkit::Args& args) {
    if (args.size() > 1) return testkit::Fail("message-format takes at most a name");
    RavikNG::CKeyValueMessage message;
    message.SetName(args.empty() ? "Ravik" : args[0]);
    if (message.GetName() != (args.empty() ? "Ravik" : args[0]))
        return testkit::Fail("name longer than 31 characters");
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) return testkit::Fail("line " + std::to_string(number) + " has no '='");
        if (!message.SetString(line.substr(0, eq), line.substr(eq + 1)))
            return testkit::Fail("line " + std::to_string(number) +
                                 ": key refused (empty, too long, or 32 pairs used)");
    }
    std::fputs(message.ToText().c_str(), stdout);
    return 0;
}

testkit::CTestkitCommand parse_cmd("message-parse", "< TEXT", &Parse);
testkit::CTestkitCommand format_cmd("message-format", "[NAME] < KEY=VALUE LINES", &Format);

}  // namespace
