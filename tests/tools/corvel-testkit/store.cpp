// Store subcommands of the test kit.
#include <filesystem>
#include <string>

#include "core/cache.h"
#include "core/heaproom.h"
#include "testkit.h"

namespace {

// store-roundtrip IN OUT: loads IN into a store and saves it to OUT. As the program, it takes
// the heap room for the load first, and refuses a file that is not empty but gives no record
// (it is not a store, and is never written over).
int StoreRoundtrip(const testkit::Args& args) {
    if (args.size() != 2) return testkit::Fail("store-roundtrip needs IN and OUT");
    Ravik2::ReserveHeapForStore(args[0]);
    CCache cache;
    if (!cache.Load(args[0])) return testkit::Fail("cannot load " + args[0] + ": " + cache.GetLastError());
    std::error_code error;
    if (!cache.HoldsRecords() && std::filesystem::file_size(args[0], error) > 0 && !error)
        return testkit::Fail("cannot load " + args[0] + ": it holds no store record");
    cache.SetFileName(args[1]);  // the store saves to the path it is bound to
    if (!cache.Save()) return testkit::Fail("cannot save " + args[1] + ": " + cache.GetLastError());
    return 0;
}

testkit::CTestkitCommand roundtrip("store-roundtrip", "IN OUT", &StoreRoundtrip);

}  // namespace
