#pragma once
// The test kit's subcommand registry. Each source file of the kit registers its subcommands
// with a static CTestkitCommand object; main() dispatches on the first argument.
#include <string>
#include <vector>

namespace testkit {

using Args = std::vector<std::string>;
// A command returns the process exit code: 0 on success, non-zero after printing a one-line reason.
using CommandFn = int (*)(const Args& args);

struct CTestkitCommand {
    CTestkitCommand(const char* name, const char* usage, CommandFn fn);
};

// Prints "corvel-testkit: <reason>" to standard error and returns 1.
int Fail(const std::string& reason);

}  // namespace testkit
