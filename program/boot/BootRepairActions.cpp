// BootRepairActions.cpp -- the boot repairs in the dispatch table.
#include "program/boot/BootRepairActions.h"

#include "program/base/ActionNumbers.h"
#include "program/boot/BadSectorsReset.h"
#include "program/boot/BootPartitionChange.h"
#include "program/boot/BootSectorCopy.h"
#include "program/boot/BootSectorGeometry.h"
#include "program/boot/BootsectFiles.h"
#include "program/run/ActionDispatch.h"

namespace {

// Each ends as a success once it returns: its failures stop the run.
bool geometryAction(int)
{
    fixBootSectorGeometry();
    return true;
}

bool bootSectorCopyAction(int)
{
    useBootSectorCopy();
    return true;
}

bool bootsectFilesAction(int)
{
    updateBootsectFile();
    return true;
}

bool badSectorsAction(int)
{
    resetBadSectors();
    return true;
}

bool bootPartitionAction(int)
{
    changeBootPartition();
    return true;
}

}  // namespace

// Each function is stored under its action number; all five ignore the int the dispatch passes.
void registerBootRepairActions()
{
    registerActionFunction(kActionGeometry, geometryAction);
    registerActionFunction(kActionBootSectorCopy, bootSectorCopyAction);
    registerActionFunction(kActionBootsectFiles, bootsectFilesAction);
    registerActionFunction(kActionBadSectors, badSectorsAction);
    registerActionFunction(kActionBootPartition, bootPartitionAction);
}
