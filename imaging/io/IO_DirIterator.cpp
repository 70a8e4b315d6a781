// IO_DirIterator.cpp -- the iterator's out-of-line destructor anchors its
// virtual table here.
#include "imaging/io/IO_DirIterator.h"

IO_DirIterator::~IO_DirIterator()
{
}
