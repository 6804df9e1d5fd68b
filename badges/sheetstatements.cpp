/*
 * Assembles the connection text and the SQL statements as plain strings from their arguments,
 * keeping no state between calls. The driver name that GetExcelDriver picks is meant for
 * ConnectionText. SELECT, DROP and the CREATE of an existing sheet share the full range from
 * SheetRange, while INSERT ends its range at its own row and UPDATE names the bare sheet. Lists
 * are built with a separator after every item, and the last separator is then cut off.
 */
#include "badges/sheetstatements.h"

#include <cstring>

namespace Badges::Sheet {

namespace {

// Removes up to count characters at the end of text (the trailing ", " of a list).
void DropTail(std::string& text, size_t count) {
    // The smaller of the two sizes keeps the subtraction from wrapping below zero: CreateStatement
    // without names calls this on an empty text.
    text.erase(text.size() - std::min(count, text.size()));
}

}  // namespace

std::string GetExcelDriver(const char* list, size_t size) {
    size_t at = 0;
    while (list != nullptr && at < size && list[at] != '\0') {
        const char* end = static_cast<const char*>(std::memchr(list + at, '\0', size - at));
        // Without a NUL in the rest of the buffer the description runs to its end, and the step
        // below then moves past size and ends the loop.
        const size_t length = end == nullptr ? size - at : static_cast<size_t>(end - (list + at));
        const std::string description(list + at, length);
        if (description.find("Excel") != std::string::npos) return description;
        // Steps over the text and its NUL: in "ab\0cd\0\0" the offsets are 0, 3 and 6, and the NUL
        // at 6 ends the list.
        at += length + 1;
    }
    return {};
}

std::string ConnectionText(const std::string& driver, const std::string& path) {
    return "DRIVER={" + driver + "};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + path +
           "\";DBQ=" + path;
}

std::string SheetRange(const std::string& sheet) {
    return "[" + sheet + "$A1:IV65536]";
}

std::string SelectStatement(const std::string& sheet) {
    return "SELECT * FROM " + SheetRange(sheet);
}

std::string DropStatement(const std::string& sheet) {
    return "DROP TABLE " + SheetRange(sheet);
}

std::string CreateStatement(const std::string& sheet, const std::vector<std::string>& names, bool exists) {
    std::string columns;
    for (const std::string& name : names) columns += "[" + name + "] char(255), ";
    DropTail(columns, 2);
    columns += ")";
    // The closing parenthesis is already in columns; only the opening one is added here.
    return (exists ? "CREATE TABLE " + SheetRange(sheet) : "CREATE TABLE [" + sheet + "]") + " (" + columns;
}

std::string InsertStatement(const std::string& sheet, int r, const std::vector<std::string>& names,
                            const std::vector<std::string>& values) {
    std::string statement = "INSERT INTO [" + sheet + "$A1:IV" + std::to_string(r) + "] (";
    // The values set the length of the list, so both lists match; a position without a name gives
    // "[]".
    for (size_t i = 0; i < values.size(); ++i) statement += "[" + (i < names.size() ? names[i] : "") + "], ";
    DropTail(statement, 2);
    statement += ") VALUES (";
    for (const std::string& value : values) statement += "'" + value + "', ";
    DropTail(statement, 2);
    return statement + ")";
}

std::string UpdateStatement(const std::string& sheet, const std::vector<std::string>& names,
                            const std::vector<std::string>& newValues,
                            const std::vector<std::string>& oldValues) {
    const auto name = [&](size_t i) { return i < names.size() ? names[i] : std::string(); };
    std::string statement = "UPDATE [" + sheet + "] SET ";
    for (size_t i = 0; i < newValues.size(); ++i)
        statement.append("[").append(name(i)).append("]='").append(newValues[i]).append("', ");
    DropTail(statement, 2);
    statement += " WHERE (";
    for (size_t i = 0; i < oldValues.size(); ++i)
        statement.append("[").append(name(i)).append("]='").append(oldValues[i]).append("' AND ");
    // Counting from four characters before the end, up to five characters go: the final "AND "
    // and nothing before it, so the blank before it stays.
    statement.erase(statement.size() - std::min<size_t>(4, statement.size()));
    return statement + ")";
}

}  // namespace Badges::Sheet
