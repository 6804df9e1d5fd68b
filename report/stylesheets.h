#pragma once
// The XSL stylesheets the reports name ("Zorede.xsl", "History.xsl"): each lays out its
// report's header and tables as HTML for a browser or xsltproc.
#include <string>

namespace Zorede {

// The stylesheet text of a report ("Zorede" or "History"); empty for another name.
std::string StylesheetText(const std::string& reportName);

// Writes folder/reportName.xsl when it is missing. False when it is missing and cannot be
// written (logged; the report itself stays valid).
bool WriteStylesheetIfMissing(const std::string& folder, const std::string& reportName);

}  // namespace Zorede
