// PathSeparator.cpp -- Windows paths are separated by '\'.
#include "host/PathSeparator.h"

const char kHostPathSeparator = '\\';
