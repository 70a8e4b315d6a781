// ProcessorCount.cpp -- the processors of the affinity set (taskset, cgroup
// cpusets), not those of the machine: threads beyond them only queue.
#include "host/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

size_t usableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        return count > 0 ? static_cast<size_t>(count) : 1;
    }
    // A machine with more processors than a cpu_set_t holds refuses the
    // fixed set: the processors online are then the best answer.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<size_t>(online) : 1;
}
