// OwnerChange.cpp -- the Windows host keeps no Unix owners: its driver sets
// attributes only and never gives a file to another owner.
#include "host/OwnerChange.h"

bool mayChangeOwners()
{
    return false;
}
