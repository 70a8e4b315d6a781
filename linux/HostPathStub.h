// HostPathStub.h -- stand-in for the mount table's host-path test until it
// lands; removed then.
#ifndef TARVELKIT_LINUX_HOST_PATH_STUB_H
#define TARVELKIT_LINUX_HOST_PATH_STUB_H

// True when path begins with one '/' and not with two.
bool isHostAbsolutePath(const char* path);

#endif
