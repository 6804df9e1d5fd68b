#pragma once
// The report viewer's application object: the program is its one window, shown modally; the
// program ends when the window closes.
#include <QApplication>

namespace Zorede {

class CReportViewerApp : public QApplication {
    Q_OBJECT
public:
    CReportViewerApp(int& argc, char** argv);

    // Runs the window to its end; the program's exit code.
    int InitInstance();
};

}  // namespace Zorede
