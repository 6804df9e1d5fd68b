#include <cstdio>
#include <map>

#include "testkit.h"

namespace testkit {
namespace {
struct Entry {
    const char* usage;
    CommandFn fn;
};
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}
}  // namespace

CTestkitCommand::CTestkitCommand(const char* name, const char* usage, CommandFn fn) {
    Registry()[name] = Entry{usage, fn};
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "corvel-testkit: %s\n", reason.c_str());
    return 1;
}

}  // namespace testkit

int main(int argc, char** argv) {
    auto& registry = testkit::Registry();
    if (argc < 2 || registry.find(argv[1]) == registry.end()) {
        std::fprintf(stderr, "usage: corvel-testkit COMMAND ARGS...\n");
        for (const auto& [name, entry] : registry)
            std::fprintf(stderr, "  %s %s\n", name.c_str(), entry.usage);
        return 2;
    }
    testkit::Args args(argv + 2, argv + argc);
    return registry[argv[1]].fn(args);
}
