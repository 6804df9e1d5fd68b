// corvel-benchsite SIZE FILE: writes a generated site in the store's file form, so a figure
// of the benchmarks can be repeated by hand (for instance corvel FILE, or a load of it).
// SIZE: big (50,000 badges in 500 groups, 5,000 pagers, 1,000 devices), badges:N (N badges),
// devices:N (N devices: N / 10 masters with 9 slaves each). Exit 0, or 2 with a one-line reason.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/sites.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvel-benchsite big|badges:N|devices:N FILE\n");
        return 2;
    }
    const std::string size = argv[1];
    const auto count = [&size](size_t colon) { return std::atoi(size.c_str() + colon + 1); };
    benchsupport::SiteShape shape;
    if (size == "big") {
        shape = benchsupport::BigSite();
    } else if (size.rfind("badges:", 0) == 0 && count(6) > 0) {
        shape = benchsupport::BadgeSite(count(6));
    } else if (size.rfind("devices:", 0) == 0 && count(7) >= 10) {
        shape = benchsupport::DeviceSite(count(7));
    } else {
        std::fprintf(stderr, "corvel-benchsite: unknown size %s\n", argv[1]);
        return 2;
    }
    if (!benchsupport::WriteSite(argv[2], shape)) {
        std::fprintf(stderr, "corvel-benchsite: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
