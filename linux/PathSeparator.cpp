// PathSeparator.cpp -- Linux paths are separated by '/'.
#include "host/PathSeparator.h"

const char kHostPathSeparator = '/';
