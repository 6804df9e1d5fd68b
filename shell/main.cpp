// corvel: the configuration tool. Its arguments name the store file; Qt sees only the
// program's name, so no word of a path is taken for a Qt option.
#include <QApplication>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/heaproom.h"
#include "shell/corvelapp.h"
#include "shell/pageslots.h"

int main(int argc, char** argv) {
    const std::string storePath =
        CCorvelApp::StorePathFromArguments(std::vector<std::string>(argv, argv + argc));
    // The heap room for the store's load, before anything else fills the heap.
    Ravik2::ReserveHeapForStore(storePath);
    // The per-user runtime folder (the instance lock's) is chosen before Qt looks for one.
    CCorvelApp::PrepareRuntimeDirectory();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    Controls::CDesktopPrompter prompter;
    // The one store and the one device manager of the program; every page is given both, and
    // the rule tables make their choosers with the program's factory.
    CCache store;
    RavikNG::CReaderManager manager(store);
    CCorvelApp app(store, manager, prompter, storePath);
    app.onSheetCreated = [&store, &prompter, &manager](CLCPropertySheet& sheet) {
        FillSheetSlots(sheet, PageContext{store, manager, prompter, &MakeProgramChooser});
    };
    return app.Run();
}
