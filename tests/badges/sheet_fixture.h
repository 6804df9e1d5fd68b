#pragma once
// Helpers of the spreadsheet tests: a scratch folder, whole-file reads and writes, python3's
// csv module as the reference reader, and the .xls workbooks python3-xlwt writes.
#include <cstdio>
#include <string>
#include <vector>

#include "core/store_util.h"

namespace sheettest {

using storetest::ReadAll;
using storetest::TempDir;
using storetest::WriteAll;
using Rows = std::vector<std::vector<std::string>>;

inline std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The records python3's csv module reads from the file (bytes kept as they are: latin-1).
// Each record comes back as one line of hex fields, each field prefixed by "x" so an empty
// field is seen.
inline Rows PythonCsv(const std::string& path, const std::string& delimiter = ",") {
    const std::string script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
        "    for record in csv.reader(f, delimiter=sys.argv[2]):\n"
        "        print(' '.join('x' + field.encode('latin-1').hex() for field in record))\n";
    const std::string out = Run("/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + delimiter + "'");
    Rows rows;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        std::vector<std::string> fields;
        for (size_t x = line.find('x'); x != std::string::npos; x = line.find('x', x + 1))
            fields.push_back(FromHex(line.substr(x + 1, line.find(' ', x) - x - 1)));
        rows.push_back(fields);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return rows;
}

// Writes the test workbooks (tests/badges/workbooks.py) into the folder.
inline bool WriteWorkbooks(const std::string& folder) {
    const std::string script = std::string(CORVEL_SOURCE_DIR) + "/tests/badges/workbooks.py";
    Run("/usr/bin/python3 " + script + " '" + folder + "'");
    return !ReadAll(folder + "/badges.xls").empty();
}

}  // namespace sheettest
