// DiskImages.cpp -- sparse image files for tests.
#include "support/DiskImages.h"

#include <fstream>
#include <random>
#include <vector>

#include "support/CommandOutput.h"

bool makeSparseImage(const std::string& path, uint64_t sectors)
{
    std::string quoted = shellQuote(path);
    int status = -1;
    // The rm comes first so truncate grows an empty file, and every byte reads as zero even when
    // the path held an older image; 2048 sectors give 1048576 bytes.
    commandOutput("rm -f " + quoted + " && truncate -s " + std::to_string(sectors * 512) + " " +
                      quoted,
                  &status);
    return status == 0;
}

std::string runTool(const std::string& command, bool* succeeded)
{
    int status = -1;
    // The subshell makes 2>&1 cover the whole command, pipelines and && chains included.
    std::string output = commandOutput("(" + command + ") 2>&1", &status);
    if (succeeded != nullptr)
        *succeeded = status == 0;
    return output;
}

std::string findTool(const char* name)
{
    // A tool counts as present when its path opens for reading; the directories are tried in
    // order, so /usr/sbin wins over /bin.
    static const char* const directories[] = { "/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/" };
    for (const char* directory : directories) {
        std::string path = std::string(directory) + name;
        std::ifstream probe(path);
        if (probe.good())
            return path;
    }
    return "";
}

void fillBytes(const std::string& path, uint64_t offset, size_t count, int value, bool random,
               unsigned seed)
{
    // With random set, the fill value is overwritten. Each byte takes the low 8 bits of one
    // mt19937 draw, so the same seed gives the same bytes.
    std::vector<char> bytes(count, (char)value);
    if (random) {
        std::mt19937 generator(seed);
        for (char& b : bytes)
            b = (char)generator();
    }
    // Opening with in and out together does not truncate, so bytes outside the written range keep
    // their values; the file must already exist.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((std::streamoff)offset);
    file.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string readBytes(const std::string& path, uint64_t offset, size_t count)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg((std::streamoff)offset);
    std::string bytes(count, '\0');
    file.read(&bytes[0], (std::streamsize)count);
    // gcount shrinks the result when the file ends before count bytes.
    bytes.resize((size_t)file.gcount());
    return bytes;
}
