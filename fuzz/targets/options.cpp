// The options-file text (its lines, keys, values and %VAR% expansion) and the
// command line. Input: a first byte choosing the reader (even: options text,
// odd: command line), then the text; the command line's arguments are its
// lines. Switches that name a file to read are off: the target reads no host
// file. The relaunch in a terminal window that the command line may ask for
// starts nothing: the input would name the program run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzStop.h"
#include "linux/TerminalLaunch.h"
#include "program/options/OptionsFull.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// The program's own setup but for the switches that read a file.
OptionsFull::T_Setup fuzzSetup()
{
    OptionsFull::T_Setup setup = testSetup();
    setup.switchEnabled[kSwitchF] = false;
    return setup;
}

// Answers as a parent whose child started: the relaunch ends in its stop
// with status 0, and no process is made.
class NoProcesses : public ProcessHost
{
public:
    bool inputIsTerminal() override { return true; }
    pid_t startChild() override { return 1; }
    void execute(const char*, char* const*) override {}
    void logFailure(const char*, const char*) override {}
};

struct Input
{
    bool commandLine;
    std::vector<char> text;   // NUL-terminated
};

void readInput(void* context)
{
    Input* input = static_cast<Input*>(context);
    OptionsFull* options = new OptionsFull(fuzzSetup());
    if (!input->commandLine) {
        free(options->applyOptionsText(input->text.data(), "fuzz.ini"));
    } else {
        std::vector<char*> argv;
        static char program[] = "tarvelkt";
        argv.push_back(program);
        char* start = input->text.data();
        for (char* p = start;; ++p) {
            if (*p == '\n' || *p == '\0') {
                bool end = *p == '\0';
                *p = '\0';
                argv.push_back(start);
                start = p + 1;
                if (end)
                    break;
            }
        }
        argv.push_back(nullptr);
        options->parseCommandLine(int(argv.size() - 1), argv.data());
    }
    delete options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    static NoProcesses noProcesses;
    setProcessHost(&noProcesses);
    Input input;
    input.commandLine = (data[0] & 1) != 0;
    input.text.assign(data + 1, data + size);
    input.text.push_back('\0');
    runUntilStop(readInput, &input);
    return 0;
}
