#pragma once
// The XSL stylesheets the reports name ("Zorede.xsl", "History.xsl"): each lays out its
// report's header and tables as HTML for a browser or xsltproc.
#include <string>

namespace Zorede {

// The stylesheet text of a report ("Zorede" or "History"); empty for another name.
std::string StylesheetText(const std::string& reportName);

// Writes folder/reportName.xsl when it is missing; an existing one is kept. False when it is
// missing and cannot be written (logged, with the failure's errno in error when given).
bool WriteStylesheetIfMissing(const std::string& folder, const std::string& reportName, int* error = nullptr);

}  // namespace Zorede
