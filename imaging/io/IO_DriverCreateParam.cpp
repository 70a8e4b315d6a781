// IO_DriverCreateParam.cpp -- out-of-line destructor of the create
// parameters.
#include "imaging/io/IO_DriverCreateParam.h"

IO_DriverCreateParam::~IO_DriverCreateParam()
{
}
