/*
 * Supplies the XSLT stylesheets that turn the XML reports into HTML pages, and puts them on disk
 * beside the reports. StylesheetText joins a shared head, the tables of the named report and a
 * shared tail; WriteStylesheetIfMissing writes the result when the folder has no such file yet.
 * The element and attribute names in the table texts must match those the report writers use,
 * because XSLT gives an empty cell or no rows for a name it does not find, without an error.
 */
#include "report/stylesheets.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "report/xmlreport.h"

namespace Zorede {
namespace {

// The page frame both stylesheets share: the report's title, date and company, and a style.
constexpr const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="yes"/>
<xsl:template match="/XML">
<html>
<head>
<meta charset="UTF-8"/>
<title><xsl:value-of select="Report/@Title"/></title>
<style>
body { font-family: sans-serif; font-size: 10pt; margin: 1em; }
h1 { font-size: 14pt; margin-bottom: 0.2em; }
h2 { font-size: 12pt; margin-top: 1.5em; }
p.header { color: #555; margin-top: 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #dde6dd; }
tr:nth-child(even) td { background: #f4f4f4; }
</style>
</head>
<body>
<h1><xsl:value-of select="Report/@Title"/></h1>
<p class="header"><xsl:value-of select="Report/@CompanyName"/>, <xsl:value-of select="Report/@Date"/></p>
)";

// Closes in reverse order what kHead leaves open: body, html, template and stylesheet. Neither is
// well-formed alone, so a change to the nesting in one needs the same change in the other.
constexpr const char* kTail = R"(</body>
</html>
</xsl:template>
</xsl:stylesheet>
)";

// One section per row element of the definitions report, with rows in the order they were written.
// Paths are relative to the /XML root matched in kHead. The Expiry column reads @ExtraData, the
// attribute under which WriteBadgesTable stores the expiry text.
constexpr const char* kZoredeTables = R"(<h2>Badges</h2>
<table>
<tr><th>#</th><th>Name</th><th>Badge ID</th><th>Triggers</th><th>Expiry</th></tr>
<xsl:for-each select="BadgesTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@Name"/></td><td><xsl:value-of select="@BadgeID"/></td><td><xsl:value-of select="@Triggers"/></td><td><xsl:value-of select="@ExtraData"/></td></tr>
</xsl:for-each>
</table>
<h2>Time Zones</h2>
<table>
<tr><th>#</th><th>Start</th><th>End</th><th>Days</th><th>Holiday Types</th></tr>
<xsl:for-each select="TzTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@StartTime"/></td><td><xsl:value-of select="@EndTime"/></td><td><xsl:value-of select="@Days"/></td><td><xsl:value-of select="@HolidayType"/></td></tr>
</xsl:for-each>
</table>
<h2>Triggers</h2>
<table>
<tr><th>#</th><th>Event</th><th>Event Data</th><th>Devices</th><th>Activations</th><th>Time Zones</th></tr>
<xsl:for-each select="TriggerTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@CoreEvents"/></td><td><xsl:value-of select="@EventData"/></td><td><xsl:value-of select="@Devices"/></td><td><xsl:value-of select="@Activations"/></td><td><xsl:value-of select="@TimeZones"/></td></tr>
</xsl:for-each>
</table>
<h2>Activations</h2>
<table>
<tr><th>#</th><th>Devices</th><th>Duration (ms)</th><th>Action</th><th>Port</th><th>Time Zones</th></tr>
<xsl:for-each select="ActivationTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@Devices"/></td><td><xsl:value-of select="@Duration"/></td><td><xsl:value-of select="@Action"/></td><td><xsl:value-of select="@Port"/></td><td><xsl:value-of select="@TimeZones"/></td></tr>
</xsl:for-each>
</table>
<h2>Devices</h2>
<table>
<tr><th>#</th><th>ID</th><th>Name</th><th>Type</th><th>Input</th><th>LF ID</th></tr>
<xsl:for-each select="DevicesTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@ID"/></td><td><xsl:value-of select="@Name"/></td><td><xsl:value-of select="@Type"/></td><td><xsl:value-of select="@Input"/></td><td><xsl:value-of select="@LFID"/></td></tr>
</xsl:for-each>
</table>
<h2>Inputs</h2>
<table>
<tr><th>#</th><th>Name</th><th>Input Number</th><th>Device</th><th>Triggers</th></tr>
<xsl:for-each select="InputsTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@Name"/></td><td><xsl:value-of select="@InputNumber"/></td><td><xsl:value-of select="@Device"/></td><td><xsl:value-of select="@Triggers"/></td></tr>
</xsl:for-each>
</table>
)";

// The head row and the for-each row both have seven cells; a new column has to be added to both,
// in the same place.
constexpr const char* kHistoryTables = R"(<h2>Events</h2>
<table>
<tr><th>#</th><th>Time</th><th>Source</th><th>Source ID</th><th>Device</th><th>Event</th><th>Data</th></tr>
<xsl:for-each select="HistoryTable">
<tr><td><xsl:value-of select="@Index"/></td><td><xsl:value-of select="@Time"/></td><td><xsl:value-of select="@SourceName"/></td><td><xsl:value-of select="@SourceID"/></td><td><xsl:value-of select="@DeviceName"/></td><td><xsl:value-of select="@Event"/></td><td><xsl:value-of select="@Data"/></td></tr>
</xsl:for-each>
</table>
)";

}  // namespace

std::string StylesheetText(const std::string& reportName) {
    // kHead must come first, since an XML declaration is allowed only at the very start of the
    // text. Names are compared exactly, including case.
    if (reportName == "Zorede") return std::string(kHead) + kZoredeTables + kTail;
    if (reportName == "History") return std::string(kHead) + kHistoryTables + kTail;
    return "";
}

bool WriteStylesheetIfMissing(const std::string& folder, const std::string& reportName, int* error) {
    const std::string path = folder + "/" + reportName + ".xsl";
    // Only existence is tested, so a stylesheet already in the folder is kept, even one edited by
    // hand. A change to the texts above therefore does not reach folders that have the file; it
    // must be deleted there first.
    if (::access(path.c_str(), F_OK) == 0) return true;
    int reason = 0;
    if (WriteFileReplacing(path, StylesheetText(reportName), &reason)) return true;
    Ravik2::Trace("WriteStylesheetIfMissing -- cannot write %s: %s", path.c_str(), std::strerror(reason));
    // The reason is handed out only on failure; on success the caller's variable keeps its old
    // value, and null is accepted when the reason is not wanted.
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace Zorede
