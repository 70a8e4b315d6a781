// The processors a process may use follow its affinity set, which taskset
// and cgroup cpusets narrow, not the machine's count.
#include "host/ProcessorCount.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>

#include "support/ChildProcess.h"

// The machine-wide count is not the reference: the affinity set read here is, so the test holds
// under taskset or a cpuset.
TEST(ProcessorCount, FollowsTheAffinitySet)
{
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    int total = CPU_COUNT(&allowed);
    EXPECT_EQ(static_cast<size_t>(total), usableProcessorCount());
    // A wanted count above the total is skipped. On a one-CPU set, the case for 2 is skipped and 1
    // runs twice, once as itself and once as the total.
    for (int wanted : { 1, 2, total }) {
        if (wanted > total)
            continue;
        SCOPED_TRACE(wanted);
        // The set is narrowed in a child, so the test process keeps its own affinity for the later
        // cases.
        ChildResult result = runInChild([&allowed, wanted] {
            cpu_set_t chosen;
            CPU_ZERO(&chosen);
            int taken = 0;
            for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &chosen);
                    ++taken;
                }
            }
            // If narrowing fails, nothing is printed and the expectation fails on empty output.
            if (sched_setaffinity(0, sizeof(chosen), &chosen) == 0)
                printf("%zu\n", usableProcessorCount());
        });
        EXPECT_EQ(std::to_string(wanted) + "\n", result.out) << describe(result);
    }
}
