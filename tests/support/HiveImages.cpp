// HiveImages.cpp -- the hive oracle run from the tests.
#include "support/HiveImages.h"

#include <cstdio>
#include <sstream>
#include <unistd.h>

#include "support/CommandOutput.h"
#include "support/TestPaths.h"

namespace {

// The system's python3 when there is one: a version manager's shim takes
// seconds to start, and the tests run the oracle often.
std::string oracle()
{
    // access with X_OK checks that the file exists and is executable. Otherwise the shell finds
    // python3 through the PATH.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return std::string(python) + " "
           + shellQuote(std::string(sourceDirectory()) + "/tests/program/registry/hive_oracle.py");
}

std::string ask(const char* command, const std::string& hive, const std::string& keyPath,
                const std::string& valueName)
{
    // Every argument is shell-quoted, so key paths and value names with spaces or backslashes
    // reach the oracle as one word each.
    std::string line = commandOutput(oracle() + " " + command + " " + shellQuote(hive) + " "
                                     + shellQuote(keyPath) + " " + shellQuote(valueName));
    // Trailing \n and \r characters are stripped, so callers can compare the answer with plain
    // text such as "missing".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

}  // namespace

bool buildHive(const std::string& description, const std::string& path)
{
    // The description goes to a JSON file beside the hive, which is removed again whether or not
    // the build succeeded.
    std::string json = path + ".json";
    FILE* file = fopen(json.c_str(), "w");
    if (file == nullptr)
        return false;
    fputs(description.c_str(), file);
    fclose(file);
    // Starts at -1, so anything but a zero status written back by commandOutput counts as failure.
    int status = -1;
    commandOutput(oracle() + " build " + shellQuote(json) + " " + shellQuote(path), &status);
    remove(json.c_str());
    return status == 0;
}

std::string oracleValue(const std::string& hive, const std::string& keyPath,
                        const std::string& valueName)
{
    return ask("read", hive, keyPath, valueName);
}

HiveValuePlace oracleValuePlace(const std::string& hive, const std::string& keyPath,
                                const std::string& valueName)
{
    HiveValuePlace place;
    std::istringstream in(ask("locate", hive, keyPath, valueName));
    in >> place.record >> place.data >> place.length;
    return place;
}

long long oracleKeyRecord(const std::string& hive, const std::string& keyPath)
{
    std::string line = commandOutput(oracle() + " key " + shellQuote(hive) + " " + shellQuote(keyPath));
    // Output starting with "missing" gives -1. Any other output must begin with a number, or
    // std::stoll throws.
    return line.rfind("missing", 0) == 0 ? -1 : std::stoll(line);
}

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    // Only backslash and double quote are escaped; for example, a\b becomes "a\\b" with its
    // quotes.
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hiveValue(const std::string& name, int type, const std::string& hex)
{
    // hex is put between quotes without escaping, so it must hold nothing a JSON string would need
    // escaped.
    return "{\"name\":" + jsonText(name) + ",\"type\":" + std::to_string(type) + ",\"hex\":\""
           + hex + "\"}";
}

std::string hiveTextValue(const std::string& name, const std::string& text)
{
    return "{\"name\":" + jsonText(name) + ",\"type\":1,\"text\":" + jsonText(text) + "}";
}

std::string hiveKey(const std::string& name, const std::string& subkeys, const std::string& values,
                    const std::string& extra)
{
    // With empty pieces and no extra, hiveKey("K", "", "") gives
    // {"name":"K","subkeys":[],"values":[]}.
    return "{\"name\":" + jsonText(name) + ",\"subkeys\":[" + subkeys + "],\"values\":[" + values
           + "]" + (extra.empty() ? "" : "," + extra) + "}";
}

std::string hiveDescription(const std::string& root, const std::string& extra)
{
    return "{\"root\":" + root + (extra.empty() ? "" : "," + extra) + "}";
}
