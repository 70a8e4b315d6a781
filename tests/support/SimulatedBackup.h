// SimulatedBackup.h -- a backup set opened as a simulated element: the
// set's byte stream mapped by the restore stream of its filesystem, then a
// driver mounted on the element.
#ifndef TARVELKIT_TESTS_SUPPORT_SIMULATED_BACKUP_H
#define TARVELKIT_TESTS_SUPPORT_SIMULATED_BACKUP_H

#include <functional>
#include <string>

class Flux_Bloc;
class Flux_Octet;
class IO_Driver;
class Support_Bloc;
namespace Simul {
class T_ElementSimule;
}

class SimulatedBackup
{
public:
    // Builds the restore stream of the backup over the element's support.
    typedef std::function<Flux_Bloc*(Support_Bloc* support)> T_StreamMaker;

    SimulatedBackup() = default;
    SimulatedBackup(const SimulatedBackup&) = delete;
    SimulatedBackup& operator=(const SimulatedBackup&) = delete;
    ~SimulatedBackup() { close(); }

    // Opens the set at base (through the mount table) and maps it; gtest
    // failures are recorded on the way.
    void open(const std::string& base, const T_StreamMaker& makeStream);
    // The driver of kind on the element, kept until close; null on refusal.
    IO_Driver* mount(int kind);
    void close();

    Flux_Octet* backup = nullptr;
    Simul::T_ElementSimule* element = nullptr;
    IO_Driver* driver = nullptr;
};

#endif
