// SaveOnItself.h -- when a filesystem stream may write its backup onto the
// element it saves: through the driver it opened there.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_SAVE_ON_ITSELF_H
#define TARVELKIT_FILESYSTEMS_DRIVER_SAVE_ON_ITSELF_H

class IO_Driver;
class Support_Bloc;

// The support takes writes and driver (null: none opened) can change the
// filesystem, as the backup's files will.
bool driverCanSaveOnItself(const Support_Bloc* support, IO_Driver* driver);

#endif
