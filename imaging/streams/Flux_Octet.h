// Flux_Octet.h -- the byte stream: reads or writes the data stream kept in
// a byte support (a backup file set), and reads it at any offset through
// restart points.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_OCTET_H

#include <cstddef>
#include <cstdint>

#include "imaging/streams/Flux.h"

class Support_Octet;
class FluxOctetState;
class FluxOctetStateList;

// Passes the bytes through unchanged (header compression 0); Flux_ZLib
// derives from it and compresses them.
//
// checkpointMode: 0 no restart-point list attached; 1 the main sequential
// pass runs and records restart points; 2 a parked copy exists while an
// out-of-order read runs, or for good after setSequentialMode.
class Flux_Octet : public Flux
{
public:
    // Owns support (null for a parked copy).
    Flux_Octet(int compressionFormat, Support_Octet* support);
    ~Flux_Octet() override;

    char* getDescription(int kind) override;
    // The current file's data size and the bytes passed in it: a progress
    // display over the stream follows one file at a time.
    uint64_t getSize() override;
    uint64_t getPosition() override;
    const char* checkFileCreation(const char* path, int purpose) override;
    const char* checkRestoreFiles(const StringArray& names) override;
    // The support's part, then the compression byte; the record is left
    // alone.
    void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    // Stored here and in the support.
    void setErrorCallback(ErrorCallback callback) override;
    void setFatalErrorCallback(FatalErrorCallback callback) override;
    void applyOptions() override;
    // A text from the support at the start of a pass is fatal (code 0).
    void startRead() override;
    void startWrite() override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;

    // Attaches the restart-point list (not owned) and prepares the support
    // for random access; recordFiles hands every file of the set to the
    // simulation. Returns the support's answer.
    virtual int attachCheckpoints(FluxOctetStateList* list, bool recordFiles);
    // The main pass is over: no more restart points, no CRC tracking.
    virtual void setSequentialMode();
    virtual void closeAll();
    // Moves the stream to state's place plus skip bytes.
    virtual void restoreState(FluxOctetState* state, uint64_t skip);
    // Moves the stream count bytes forward from where it stands.
    virtual void skipForward(uint64_t count);
    // Returns a new restart point at the present place, or null when none
    // can be taken.
    virtual FluxOctetState* saveState();
    // Memory of one restart point in bytes.
    virtual uint64_t getStateSize();
    // Parks a copy of the state (support included), and puts it back.
    virtual bool keepCopy();
    virtual bool returnToCopy();
    // Copies source's state into destination; with no destination creates
    // one and records it as this stream's keptCopy.
    virtual bool duplicate(Flux_Octet* destination, Flux_Octet* source);

    Support_Octet* getSupport() const { return support; }
    int getCheckpointMode() const { return checkpointMode; }
    int getCompressionFormat() const { return compressionFormat; }
    // Stream bytes passed since the start of the pass.
    uint64_t getStreamPosition() const { return position; }
    bool hasKeptCopy() const { return keptCopy != nullptr; }

protected:
    // Records a restart point in the attached list.
    void addCheckpoint();

    Support_Octet* support;
    int checkpointMode;
    FluxOctetStateList* checkpoints;
    uint64_t position;
    Flux_Octet* keptCopy;
    int compressionFormat;
};

#endif
