// The explore language: each line of the input typed at the prompt of a
// context over an in-memory explored volume, with an in-memory host behind
// the mount table. A script that loops is stopped as the user stops it: the
// Escape key, then a yes to the question, after a fixed number of polls.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "explore/script/ScriptContext.h"
#include "fuzz/FuzzStop.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/FakeHostPaths.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/ScriptedUserInterface.h"

namespace {

const unsigned kPollsBeforeEscape = 2000;
const size_t kMaxLines = 40;

class PatientUser : public ScriptedUserInterface
{
public:
    bool isEscapePressed() override
    {
        if (++polls < kPollsBeforeEscape)
            return false;
        polls = 0;
        queueAnswer(true);
        return true;
    }

private:
    unsigned polls = 0;
};

struct Input
{
    std::vector<std::string> lines;
    MemoryDriver* explored;
};

void typeLines(void* context)
{
    Input* input = static_cast<Input*>(context);
    ScriptContext* script = new ScriptContext(input->explored);
    for (const std::string& line : input->lines)
        script->executeLine(line.c_str());
    delete script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeHostPaths* hostPaths = new FakeHostPaths();
    (void)hostPaths;
    if (size > 16 * 1024)
        return 0;
    Input input;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size() && input.lines.size() < kMaxLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        input.lines.push_back(line);
        start = end + 1;
    }

    resetMountTable();
    PatientUser* user = new PatientUser();
    currentUserInterface = user;
    MemoryDriver* host = new MemoryDriver(0);
    IO_Wrapper::setHostDriver(host);
    host->addFile("/home/user/notes.txt", "first line\nsecond line\n");
    host->addFile("/home/user/loop.tks", "echo in a script\n");
    host->addDirectory("/tmp");
    input.explored = new MemoryDriver(3);
    input.explored->addFile("/WINDOWS/SYSTEM32/CONFIG/SYSTEM", std::string(8192, '\0'));
    input.explored->addFile("/readme.txt", "hello\n");
    input.explored->addDirectory("/Documents/Empty");
    IO_Wrapper::mount(input.explored, false);

    runUntilStop(typeLines, &input);

    resetMountTable();
    input.explored->release();
    host->release();
    currentUserInterface = nullptr;
    delete user;
    return 0;
}
