// zorede: the report viewer.
#include "report/zorede/viewerapp.h"

int main(int argc, char** argv) {
    Zorede::CReportViewerApp app(argc, argv);
    return app.InitInstance();
}
