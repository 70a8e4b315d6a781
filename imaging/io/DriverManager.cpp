// DriverManager.cpp -- the driver list and its use counts.
#include "imaging/io/DriverManager.h"

#include "imaging/io/IO_Driver.h"

DriverManager::T_DriverList& DriverManager::driverList()
{
    static T_DriverList* list = new T_DriverList();
    return *list;
}

void DriverManager::registerDriver(IO_Driver* driver)
{
    T_ListeDriver entry = { driver, 1 };
    driverList().add(entry);
}

size_t DriverManager::findDriver(IO_Driver* driver)
{
    T_DriverList& list = driverList();
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i].driver == driver)
            return i;
    return list.getSize();
}

void DriverManager::acquire(IO_Driver* driver)
{
    size_t index = findDriver(driver);
    if (index < driverList().getSize())
        ++driverList()[index].uses;
}

bool DriverManager::release(IO_Driver* driver)
{
    if (driver == nullptr)
        return true;
    T_DriverList& list = driverList();
    size_t index = findDriver(driver);
    if (index < list.getSize()) {
        if (--list[index].uses > 0)
            return false;
        // Out of the list before its destructor runs, which may look the
        // list over again.
        list.remove(index);
    }
    delete driver;
    return true;
}

size_t DriverManager::findDriverOfSupport(Support_Bloc* /*support*/)
{
    return driverList().getSize();
}

IO_Driver* DriverManager::findDriverForSupport(Support_Bloc* /*support*/, bool /*needFullSupport*/,
                                               IO_DriverCreateParam* /*param*/)
{
    return nullptr;
}
