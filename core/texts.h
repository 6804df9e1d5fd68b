#pragma once
// User-interface texts by numeric id: the program's string table, overridden by lines
// "id=text" in section [Corvel] of "Vava Programmer.ini" in the current directory.
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The override table: keys are the ids exactly as written before the "=" of a line.
class CStringTable {
public:
    // Fills the table from one section (matched case-sensitively) of an ini file; false when the
    // file cannot be read, leaving the table empty.
    bool Load(const std::string& fileName, const std::string& section);
    // Whether an override exists for the id, and its text.
    bool FindById(int id, std::string& text) const;
    // Reads a text file into its non-empty lines. Text after the last line end is not read.
    static bool ReadLines(const std::string& fileName, std::vector<std::string>& lines);

private:
    std::unordered_map<std::string, std::string> m_texts;
};

// The text of a string id after the ini overrides and the escapes (backslash-n, -t, -r and a
// doubled backslash); the empty text for an id in neither source. The ini file is read once,
// on the first call.
std::string GetResourceString(int id);

// The built-in string table's text of an id, without overrides or escapes; false when the table
// has no such id.
bool LoadTableString(int id, std::string& text);

// Fills the conversions of a text ("%d", "%i", "%u", "%s") in order with ready-made values;
// "%%" gives "%". The text is never handed to printf, so an ini override with other or more
// conversions cannot break the call: a conversion without a value is left as written.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values);

// GetResourceString(id) with its conversions filled by FillText.
std::string FormatResourceString(int id, std::initializer_list<std::string_view> values);
