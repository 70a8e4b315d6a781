// DisqueExtSimulated.cpp -- a disk addressed by sector number, simulated
// from a backup.
#include "imaging/supports/DisqueExtSimulated.h"

#include "host/DiskLists.h"

DisqueExtSimulated::DisqueExtSimulated(Simul::T_ElementSimule* element,
                                       const EnTete::T_Header& header)
    : SimulatedSupport<Disque_Etendu>(element, diskCount(), (uint8_t)0, noDeviceHandle(),
                                      header.diskDescription)
{
}

Support_Bloc::T_GeometryList DisqueExtSimulated::listGeometries()
{
    return Disque::listGeometries();
}
