// Report viewer commands: write the definitions and history reports from files, as the viewer
// does, without opening a browser.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "report/historyreport.h"
#include "report/imagereport.h"
#include "testkit.h"

namespace {

// A message box is kept as the reason of the command's one failure line, its lines joined by
// "; "; "opening" a report prints its path. A message about a report that was written (its
// image gave no names, its history is short) is printed as "note <text>" before the path.
class CKitShell : public Zorede::IReportShell {
public:
    void ShowMessage(const std::string& text) override {
        lastMessage.clear();
        for (char c : text) {
            if (c == '\n')
                lastMessage += "; ";
            else
                lastMessage += c;
        }
    }
    bool OpenDocument(const std::string& path) override {
        if (!lastMessage.empty()) std::printf("note %s\n", lastMessage.c_str());
        lastMessage.clear();
        std::printf("open %s\n", path.c_str());
        return true;
    }
    std::string lastMessage;
};

// Splits off "--date D/M/YYYY"; false when the option is malformed.
bool TakeDate(testkit::Args& args, std::string& date) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--date") continue;
        if (i + 1 >= args.size() ||
            !std::regex_match(args[i + 1], std::regex("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}")))
            return false;
        date = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return true;
}

int ReportDefs(const testkit::Args& input) {
    testkit::Args args = input;
    std::string date;
    if (!TakeDate(args, date) || args.size() != 2)
        return testkit::Fail("usage: report-defs IMAGE OUTDIR [--date D/M/YYYY]");
    std::vector<uint8_t> buffer;
    if (!Zorede::ReadImageFile(args[0], buffer)) return testkit::Fail("Error opening BIN file");
    CKitShell shell;
    Zorede::CImageReport report(shell);
    report.SetReportFolder(args[1]);
    report.SetReportDate(date);
    std::string error;
    if (!report.LoadImage(buffer, error)) return testkit::Fail(error);
    if (!report.WriteReport(error)) return testkit::Fail(error.empty() ? shell.lastMessage : error);
    return 0;
}

int ReportHistory(const testkit::Args& input) {
    testkit::Args args = input;
    std::string date;
    if (!TakeDate(args, date) || args.size() != 3)
        return testkit::Fail("usage: report-history IMAGE HISTORY OUTDIR [--date D/M/YYYY]");
    std::vector<uint8_t> image;
    std::vector<uint8_t> history;
    if (!Zorede::ReadImageFile(args[0], image)) return testkit::Fail("cannot read " + args[0]);
    if (!Zorede::ReadImageFile(args[1], history)) return testkit::Fail("cannot read " + args[1]);
    CKitShell shell;
    Zorede::CHistoryReport report(shell);
    std::string error;
    if (!report.Image().LoadImage(image, error)) return testkit::Fail(Zorede::kErrorParsingLocalProc);
    report.SetReportFolder(args[2]);
    report.SetReportDate(date);
    if (!report.WriteReport(history)) return testkit::Fail(shell.lastMessage);
    return 0;
}

testkit::CTestkitCommand defs("report-defs", "IMAGE OUTDIR [--date D/M/YYYY]", &ReportDefs);
testkit::CTestkitCommand history("report-history", "IMAGE HISTORY OUTDIR [--date D/M/YYYY]", &ReportHistory);

}  // namespace
