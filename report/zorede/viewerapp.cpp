#include "report/zorede/viewerapp.h"

#include "report/zorede/tracelog.h"
#include "report/zorede/viewerdlg.h"

namespace Zorede {

CReportViewerApp::CReportViewerApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Zorede"));
    setOrganizationName(QStringLiteral("Zorede"));
    // Before anything traces: the log would otherwise begin in the current directory, which is
    // the report folder.
    OpenTraceLog();
}

int CReportViewerApp::InitInstance() {
    CReportViewerDlg dialog;
    dialog.exec();
    return 0;
}

}  // namespace Zorede
