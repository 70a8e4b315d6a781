// LoopDevice.h -- a loop device over an image file of the suite's
// temporary root, detached when the object goes. The devices a test
// process has attached are the only disks its fenced runs of the program
// see (ProgramFence.h).
#ifndef TARVELKIT_TESTS_SUPPORT_LOOP_DEVICE_H
#define TARVELKIT_TESTS_SUPPORT_LOOP_DEVICE_H

#include <string>
#include <vector>

class LoopDevice
{
public:
    // Attaches the image, with its partitions as devices of their own when
    // asked, read-only when asked. Images outside the suite's temporary
    // root are refused. Needs root; path() is empty when nothing was
    // attached, and reason() says why.
    explicit LoopDevice(const std::string& image, bool partitions = false, bool readOnly = false);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    // "/dev/loopN", or empty.
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    // "/dev/loopNpK", waiting a little for the kernel to make the node;
    // empty when the partition has no node.
    std::string partition(int number) const;

    // The device names ("loopN", "loopNpK") of every loop device this
    // process attached and has not detached yet, with their partitions.
    static std::vector<std::string> attachedNodes();

private:
    std::string path_;
    std::string reason_;
};

#endif
