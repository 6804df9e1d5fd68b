#pragma once
// The rows of a written report, read back: for each element of a table, its attributes by name,
// in the order the file holds them.
#include <map>
#include <regex>
#include <string>
#include <vector>

using ReportRow = std::map<std::string, std::string>;

inline std::vector<ReportRow> ReportRows(const std::string& xml, const std::string& tag) {
    const std::regex row("<" + tag + " ([^\r\n]*)  ></" + tag + ">");
    static const std::regex attribute("([A-Za-z]+)='([^']*)' ");
    std::vector<ReportRow> rows;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), row); it != std::sregex_iterator(); ++it) {
        ReportRow fields;
        const std::string body = (*it)[1].str() + " ";
        for (auto a = std::sregex_iterator(body.begin(), body.end(), attribute); a != std::sregex_iterator();
             ++a)
            fields[(*a)[1]] = (*a)[2];
        rows.push_back(fields);
    }
    return rows;
}
