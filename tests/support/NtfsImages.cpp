// NtfsImages.cpp -- mkntfs images and the ntfs-3g tools as oracles.
#include "NtfsImages.h"

#include <cstdlib>
#include <sstream>

#include "CommandOutput.h"
#include "DiskImages.h"

bool haveNtfsTools()
{
    return !findTool("mkntfs").empty() && !findTool("ntfscat").empty() &&
           !findTool("ntfsls").empty() && !findTool("ntfscp").empty();
}

bool makeNtfsImage(const std::string& path, uint64_t bytes, unsigned sectorSize,
                   unsigned clusterSize, const char* label)
{
    std::string command = "rm -f " + shellQuote(path) + " && truncate -s " +
                          std::to_string(bytes) + " " + shellQuote(path) + " && " +
                          findTool("mkntfs") + " -F -f -Q -s " + std::to_string(sectorSize) +
                          " -c " + std::to_string(clusterSize) + " -L " + shellQuote(label) +
                          " " + shellQuote(path) + " >/dev/null 2>&1";
    int status = -1;
    commandOutput(command, &status);
    return status == 0;
}

bool copyIntoNtfs(const std::string& image, const std::string& source, const std::string& name)
{
    int status = -1;
    commandOutput(findTool("ntfscp") + " -f " + shellQuote(image) + " " + shellQuote(source) +
                      " " + shellQuote(name) + " >/dev/null 2>&1",
                  &status);
    return status == 0;
}

uint64_t ntfsRecordOf(const std::string& image, const std::string& name)
{
    std::string listing = commandOutput(findTool("ntfsls") + " -i " + shellQuote(image) +
                                        " 2>/dev/null");
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        uint64_t record = 0;
        std::string entry;
        if (fields >> record && std::getline(fields >> std::ws, entry) && entry == name)
            return record;
    }
    return UINT64_MAX;
}

std::string ntfsCat(const std::string& image, const std::string& arguments, bool* succeeded)
{
    int status = -1;
    std::string output = commandOutput(findTool("ntfscat") + " " + arguments + " " +
                                           shellQuote(image) + " 2>/dev/null",
                                       &status);
    if (succeeded != nullptr)
        *succeeded = status == 0;
    return output;
}
