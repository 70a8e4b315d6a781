// IO_DriverCreateParam.h -- what a caller gives a driver type's create
// callback beyond the support; the driver manager passes it on untouched.
#ifndef TARVELKIT_IMAGING_IO_IO_DRIVER_CREATE_PARAM_H
#define TARVELKIT_IMAGING_IO_IO_DRIVER_CREATE_PARAM_H

// Empty: a driver type that needs parameters derives its own record and
// its create callback casts to it.
class IO_DriverCreateParam
{
public:
    IO_DriverCreateParam() {}
    virtual ~IO_DriverCreateParam();
};

#endif
