// ResidentDriver.cpp -- the resident driver's calls, empty in this build.
#include "imaging/supports/ResidentDriver.h"

bool isResidentDriverLoaded()
{
    return false;
}

void stopResidentDriverSimulation()
{
}

void endElementSimulation(Simul::T_ElementSimule* /*element*/)
{
}
