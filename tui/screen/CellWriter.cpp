// CellWriter.cpp -- the cell writer's out-of-line destructor.
#include "tui/screen/CellWriter.h"

CellWriter::~CellWriter() {}
