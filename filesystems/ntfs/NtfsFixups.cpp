// NtfsFixups.cpp -- update sequences of MFT and index records.
#include "filesystems/ntfs/NtfsFixups.h"

static const size_t kFixupBlock = 512;

bool applyFixups(unsigned char* block, uint16_t usn, const unsigned char* array, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Block i ends at (i + 1) × 512: block 1's last u16 lies at offsets 1022 and 1023.
        unsigned char* last = block + (i + 1) * kFixupBlock - 2;
        // Checked before restoring, so a mismatching block is left as read.
        if ((last[0] | last[1] << 8) != usn)
            return false;
        last[0] = array[2 * i];
        last[1] = array[2 * i + 1];
    }
    return true;
}

void protectRecord(unsigned char* block, uint16_t usn, unsigned char* array, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        unsigned char* last = block + (i + 1) * kFixupBlock - 2;
        // The original bytes are saved before the number overwrites them, the reverse of
        // applyFixups.
        array[2 * i] = last[0];
        array[2 * i + 1] = last[1];
        last[0] = (unsigned char)usn;
        last[1] = (unsigned char)(usn >> 8);
    }
}
