// NtfsImages.cpp -- mkntfs images and the ntfs-3g tools as oracles.
#include "NtfsImages.h"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

#include "CommandOutput.h"
#include "DiskImages.h"

bool haveNtfsTools()
{
    // findTool answers an empty string for a tool it cannot find, so all four of these must be
    // present.
    return !findTool("mkntfs").empty() && !findTool("ntfscat").empty() &&
           !findTool("ntfsls").empty() && !findTool("ntfscp").empty();
}

bool makeNtfsImage(const std::string& path, uint64_t bytes, unsigned sectorSize,
                   unsigned clusterSize, const char* label)
{
    // The && chain stops at the first failing step, so a failed rm or truncate also gives a
    // nonzero status. Removing the file first makes truncate create a fresh file of exactly bytes.
    // mkntfs's output is discarded; only the exit status counts.
    std::string command = "rm -f " + shellQuote(path) + " && truncate -s " +
                          std::to_string(bytes) + " " + shellQuote(path) + " && " +
                          findTool("mkntfs") + " -F -f -Q -s " + std::to_string(sectorSize) +
                          " -c " + std::to_string(clusterSize) + " -L " + shellQuote(label) +
                          " " + shellQuote(path) + " >/dev/null 2>&1";
    // status starts at -1, so the call counts as failed unless commandOutput stores a zero exit
    // status.
    int status = -1;
    commandOutput(command, &status);
    return status == 0;
}

bool copyIntoNtfs(const std::string& image, const std::string& source, const std::string& name)
{
    int status = -1;
    // The three paths are quoted separately; the last one names the file inside the image.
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
        // Each line is read as a record number, then the rest of the line with leading blanks
        // skipped, so "64 hello.txt" answers 64 for the name hello.txt. A line that does not start
        // with a number fails the first read and is passed over.
        if (fields >> record && std::getline(fields >> std::ws, entry) && entry == name)
            return record;
    }
    // UINT64_MAX means no line of the listing matched name exactly.
    return UINT64_MAX;
}

std::string ntfsCat(const std::string& image, const std::string& arguments, bool* succeeded)
{
    int status = -1;
    // arguments is inserted unquoted so that the shell splits it: "-i 4" becomes two words.
    std::string output = commandOutput(findTool("ntfscat") + " " + arguments + " " +
                                           shellQuote(image) + " 2>/dev/null",
                                       &status);
    if (succeeded != nullptr)
        *succeeded = status == 0;
    return output;
}

static std::string afterColon(const std::string& line)
{
    // Without a colon, find returns npos, and npos + 1 wraps to 0, so the value is the whole line
    // from its first non-blank character.
    size_t colon = line.find(':');
    size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

std::vector<NtfsInfoSection> ntfsInfo(const std::string& image, const std::string& path,
                                      bool verbose)
{
    // 2>&1 merges the error stream into the text that is parsed, and the exit status is not looked
    // at.
    std::string output = commandOutput(findTool("ntfsinfo") + (verbose ? " -v" : "") + " -F " +
                                       shellQuote(path) + " " + shellQuote(image) + " 2>&1");
    std::vector<NtfsInfoSection> sections;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The offset 18 is the length of "Dumping attribute ", so the first word after it (the
        // attribute name) becomes the kind of a new section.
        size_t dump = line.find("Dumping attribute ");
        if (dump != std::string::npos) {
            sections.emplace_back();
            std::istringstream words(line.substr(dump + 18));
            words >> sections.back().kind;
            continue;
        }
        // An index entry begins its own section, so the fields that follow go to the entry and not
        // to the attribute before it.
        if (line.find("Entry length:") != std::string::npos) {
            sections.emplace_back();
            sections.back().kind = "entry";
            continue;
        }
        // Lines before the first section header belong to no section and are skipped.
        if (sections.empty())
            continue;
        NtfsInfoSection& section = sections.back();
        std::string value = afterColon(line);
        // The leading tab limits the match to the indented field lines; strtoull stops at the
        // first non-digit, so a trailing unit is ignored.
        if (line.find("\tData Size:") != std::string::npos) {
            section.dataSize = strtoull(value.c_str(), nullptr, 10);
        } else if (line.find("\tAllocated Size:") != std::string::npos) {
            section.allocatedSize = strtoull(value.c_str(), nullptr, 10);
        } else if (line.find("File attributes:") != std::string::npos) {
            // Only the hex in parentheses is read: for "(0x00000020)", strtoul starts at the '0',
            // and base 16 accepts the 0x prefix, giving 0x20.
            size_t open = value.find("(0x");
            if (open != std::string::npos)
                section.attributes = uint32_t(strtoul(value.c_str() + open + 1, nullptr, 16));
        } else if (line.find("File Altered Time:") != std::string::npos) {
            section.alteredTime = value;
        } else if (line.find("Filename:") != std::string::npos) {
            // The name lies between the first and last quote, so a quote inside it survives: 'a'b'
            // gives a'b.
            size_t first = value.find('\'');
            size_t last = value.rfind('\'');
            if (first != std::string::npos && last > first)
                section.name = value.substr(first + 1, last - first - 1);
        }
    }
    return sections;
}

std::vector<std::string> ntfsList(const std::string& image, const std::string& directory)
{
    std::string output = commandOutput(findTool("ntfsls") + " -a -p " + shellQuote(directory) +
                                       " " + shellQuote(image) + " 2>/dev/null");
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string line;
    // Empty lines and the "." and ".." entries are dropped; every other line is taken as one name.
    while (std::getline(lines, line))
        if (!line.empty() && line != "." && line != "..")
            names.push_back(line);
    return names;
}

bool ntfsfixClean(const std::string& image, std::string* output)
{
    bool clean = false;
    // runTool reports through clean whether ntfsfix -n succeeded, and its text is handed back only
    // when output is given.
    std::string text = runTool(findTool("ntfsfix") + " -n " + shellQuote(image), &clean);
    if (output != nullptr)
        *output = text;
    return clean;
}

std::string ntfsLastSector(const std::string& image)
{
    struct stat info;
    // An image that is missing or smaller than one sector gives an empty string.
    if (stat(image.c_str(), &info) != 0 || info.st_size < 512)
        return std::string();
    // The size is rounded down to whole sectors first: 16777216 bytes read from 16776704, and 1000
    // bytes read from 512 - 512 = 0.
    return readBytes(image, (uint64_t)info.st_size / 512 * 512 - 512, 512);
}
