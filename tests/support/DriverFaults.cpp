// DriverFaults.cpp -- the planned failures of the driver doubles.
#include "support/DriverFaults.h"

void DriverFaults::failOnce(DriverOp op, int code, unsigned skip)
{
    // The call number is absolute: after 3 counted calls, skip 1 plans the failure for call 5.
    planned_[op].push_back({ counts_[op] + skip + 1, code });
}

void DriverFaults::failAlways(DriverOp op, int code)
{
    always_[op] = code;
}

void DriverFaults::clear()
{
    // counts_ and writes_ are kept, so plans made after clear still count from the calls already
    // seen.
    planned_.clear();
    always_.clear();
}

bool DriverFaults::take(DriverOp op, int* code)
{
    // Every call is counted, failing or not. A failAlways code wins over any plan, and a planned
    // entry is removed once it has fired.
    unsigned call = ++counts_[op];
    auto always = always_.find(op);
    if (always != always_.end()) {
        *code = always->second;
        return true;
    }
    std::vector<Planned>& plan = planned_[op];
    for (auto it = plan.begin(); it != plan.end(); ++it) {
        if (it->callNumber == call) {
            *code = it->code;
            plan.erase(it);
            return true;
        }
    }
    return false;
}

bool DriverFaults::strike(DriverOp op, int* errorCode)
{
    int code = 0;
    if (!take(op, &code))
        return false;
    *errorCode = code;
    return true;
}

unsigned DriverFaults::calls(DriverOp op) const
{
    // find rather than operator[], which could not be used in a const method and would add an
    // entry.
    auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
}
