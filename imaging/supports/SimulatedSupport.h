// SimulatedSupport.h -- what the six simulated supports (disks, partitions,
// floppy, device) add alike to the class of the real support they stand
// for: read-only sectors out of a backup, the backup's own checks first,
// the saved element's description, and the lists a backup of the first
// sectors or the partition table allows.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SIMULATED_SUPPORT_H
#define TARVELKIT_IMAGING_SUPPORTS_SIMULATED_SUPPORT_H

#include <cstdint>

#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/Support_Bloc.h"

// Base is the real support's class. element is the simulated element that
// the support reads from, or null for a disk that is only the parent of a
// simulated partition: such a disk reads nothing.
template <class Base>
class SimulatedSupport : public Base
{
public:
    // The arguments are taken by value: callers pass fields of the packed
    // backup header, which no reference may bind to where they lie.
    template <class... Args>
    explicit SimulatedSupport(Simul::T_ElementSimule* element, Args... args)
        : Base(args...), element(element)
    {
    }

    typename Base::T_SupportList listChildren(bool* selectedByOptions) override
    {
        typename Base::T_SupportList children = Base::listChildren(selectedByOptions);
        if (element != nullptr)
            element->filterChildren(children);
        return children;
    }

    typename Base::T_FluxList buildSaveStreams(bool* selectedByOptions) override
    {
        typename Base::T_FluxList streams = Base::buildSaveStreams(selectedByOptions);
        if (element != nullptr)
            element->filterStreams(streams, selectedByOptions);
        return streams;
    }

    char* getText(int kind) override
    {
        return Simul::T_ElementSimule::markSimulated(Base::getText(kind), kind);
    }

    const char* checkRestoreFileLocations(const StringArray& paths) const override
    {
        if (element != nullptr) {
            const char* refusal = element->checkRestoreFiles(paths);
            if (refusal != nullptr)
                return refusal;
        }
        return Base::checkRestoreFileLocations(paths);
    }

    bool isWritable() const override { return false; }

    const char* checkFileCreation(const char* path) const override
    {
        if (element != nullptr) {
            const char* refusal = element->checkFileCreation(path);
            if (refusal != nullptr)
                return refusal;
        }
        return Base::checkFileCreation(path);
    }

    // A copy made from a simulated element describes the saved element.
    int fillHeaderDescription(EnTete::T_Header* header) override
    {
        if (element == nullptr)
            return Base::fillHeaderDescription(header);
        element->fillHeaderDescription(header);
        return header->supportType;
    }

    typename Base::T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  bool* selectedByOptions,
                                                  const char** error) override
    {
        typename Base::T_FluxList streams =
            Base::buildRestoreStreams(header, limits, selectedByOptions, error);
        if (element != nullptr)
            element->filterStreams(streams, selectedByOptions);
        return streams;
    }

    ~SimulatedSupport() override { this->releaseOrClose(); }

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     Support_Bloc::ErrorCallback /*callback*/) override
    {
        return element != nullptr && element->readSectors(first, count, buffer);
    }

    // Nothing is ever written.
    bool writeSectors(uint64_t /*first*/, uint32_t count, const void* /*buffer*/,
                      Support_Bloc::ErrorCallback /*callback*/) override
    {
        return element != nullptr && count == 0;
    }

    // No device is touched.
    const char* open() override { return nullptr; }
    void close() override {}

    Simul::T_ElementSimule* getElement() const { return element; }

protected:
    Simul::T_ElementSimule* element;
};

#endif
