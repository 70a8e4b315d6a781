// ClearHostLeftovers.cpp -- the set-up step every test that makes loop
// devices or mounts requires: it undoes what earlier killed runs left.
// Under ctest -j no test runs first by itself, so this runs as a fixture.
#include <cstdio>
#include <string>

#include "support/HostLeftovers.h"

int main()
{
    std::string report;
    bool clean = clearHostLeftovers(&report);
    fputs(report.c_str(), stdout);
    return clean ? 0 : 1;
}
