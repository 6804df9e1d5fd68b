// sheet-read: reads a delimited text file or an .xls sheet through the spreadsheet file and
// prints its rows.
#include <cstdio>
#include <string>
#include <vector>

#include "badges/spreadsheetfile.h"
#include "testkit.h"

namespace {

// A JSON string of the field, each byte as the character of the same value.
std::string JsonText(const std::string& field) {
    std::string out = "\"";
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
    }
    return out + "\"";
}

// sheet-read PATH SEPARATOR_OR_SHEET: the row count, then each row's fields as a JSON array on
// one line; exit 1 with the last error text when the read failed.
int SheetReadCommand(const testkit::Args& args) {
    if (args.size() != 2) return testkit::Fail("usage: sheet-read PATH SEPARATOR_OR_SHEET");
    CSpreadsheetFile sheet(args[0], args[1], false);
    if (!sheet.WasRead()) {
        std::string error = sheet.GetLastError();
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return testkit::Fail(error.empty() ? "no sheet named " + args[1] : error);
    }
    std::printf("%d\n", sheet.GetTotalRows());
    std::vector<std::string> fields;
    for (int32_t row = 1; row <= sheet.GetTotalRows(); ++row) {
        sheet.ReadRow(fields, row);
        std::string line = "[";
        for (size_t i = 0; i < fields.size(); ++i) line += (i ? ", " : "") + JsonText(fields[i]);
        std::printf("%s]\n", line.c_str());
    }
    return 0;
}

const testkit::CTestkitCommand kSheetRead("sheet-read", "PATH SEPARATOR_OR_SHEET", SheetReadCommand);

}  // namespace
