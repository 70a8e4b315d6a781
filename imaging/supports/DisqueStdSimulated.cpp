// DisqueStdSimulated.cpp -- a standard disk simulated from a backup.
#include "imaging/supports/DisqueStdSimulated.h"

#include "host/DiskLists.h"

DisqueStdSimulated::DisqueStdSimulated(Simul::T_ElementSimule* element,
                                       const EnTete::T_Header& header)
    : SimulatedSupport<Disque_Standard>(element, diskCount(), header.diskDescription,
                                        header.auxiliaryByte)
{
}
