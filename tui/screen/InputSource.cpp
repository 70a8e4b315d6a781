// InputSource.cpp -- the input source's out-of-line destructor.
#include "tui/screen/InputSource.h"

InputSource::~InputSource() {}
