// Ext2InodeContent.h -- reading and overwriting content held in memory
// (an inline file, a fast link, a device number), for the ext2 file
// objects that keep it there until the inode is written.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_INODE_CONTENT_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_INODE_CONTENT_H

#include <cstddef>
#include <cstdint>

class Fichier_Driver;

// bytes[0, size) is the content, position the file's. Errors go to the
// file's driver: closed 0x10000, a position past the size 0x10002.
uint64_t readInodeContent(Fichier_Driver* file, const unsigned char* bytes, uint64_t size,
                          uint64_t& position, void* buffer, size_t length);
// Modes 1-4, never past the size (0x10004); a read-only driver 0x20009.
// Marks the file for its flush.
uint64_t rewriteInodeContent(Fichier_Driver* file, unsigned char* bytes, uint64_t size,
                             uint64_t& position, const void* data, size_t length);

#endif
