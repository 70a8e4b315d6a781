// DeviceListStub.h -- stand-in declaration of the mountable-device list's
// clean-up until the list lands; removed then.
#ifndef TARVELKIT_LINUX_DEVICE_LIST_STUB_H
#define TARVELKIT_LINUX_DEVICE_LIST_STUB_H

void clearDeviceList();

#endif
