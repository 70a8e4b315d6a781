// The layer check over small trees of its own: each tree has a table and a
// few sources, and the check must name the include that breaks the order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/TestPaths.h"

namespace {

// One file of a case's tree: its path under the tree root and its whole text. A slot with a null
// path is left out of the tree.
struct T_File
{
    const char* path;
    const char* text;
};

struct T_Case
{
    const char* name;
    // At most three files per case. The unused slots at the end are {nullptr, nullptr}, and the
    // test skips them when it writes the tree.
    T_File files[3];
    int status;           // of the check: 0 passes, 1 fails
    // The test looks for this text followed by a newline, so it must be the end of a line of the
    // check's output.
    const char* finding;  // a line the check prints
};

// The low layers first; "app/*" takes its subfolders as one layer.
const char* const kTable =
    "# lowest first\n"
    "base\n"
    "core/low\n"
    "core/high\n"
    "fs/fat fs/ntfs\n"
    "app/*\n"
    "linux/*\n"
    "windows/low\n"
    "windows/high\n";

// Every failing case has exactly one finding, because the test also expects the summary "1
// include(s) against the layering". The "clean" case shows what must pass: a bare "Same.h",
// <cstdint>, one app subfolder including another, and fs/ntfs seen from a higher layer. The
// finding in "subfolder above" keeps the include line as written, leading spaces included, with
// its line number 2.
const T_Case kCases[] = {
    { "clean",
      { { "core/high/B.cpp", "#include \"core/low/A.h\"\n#include \"base/C.h\"\n" },
        { "core/low/A.h", "#include \"Same.h\"\n#include <cstdint>\n" },
        { "app/one/D.cpp", "#include \"app/two/E.h\"\n#include \"fs/ntfs/F.h\"\n" } },
      0, "layering: no violations" },
    { "subfolder above",
      { { "core/low/A.cpp", "#include \"base/C.h\"\n  #  include \"core/high/B.h\"\n" },
        { "core/high/B.h", "" }, { nullptr, nullptr } },
      1, "core/low/A.cpp:2:  #  include \"core/high/B.h\"  <- includes core/high, a layer above core/low" },
    { "top folder above",
      { { "base/C.h", "#include \"app/D.h\"\n" }, { "app/D.h", "" }, { nullptr, nullptr } },
      1, "base/C.h:1:#include \"app/D.h\"  <- includes app, a layer above base" },
    { "peer",
      { { "fs/fat/G.cpp", "#include \"fs/ntfs/F.h\"\n" }, { "fs/ntfs/F.h", "" }, { nullptr, nullptr } },
      1, "fs/fat/G.cpp:1:#include \"fs/ntfs/F.h\"  <- includes fs/ntfs, a peer of fs/fat" },
    { "unlisted folder",
      { { "core/mid/H.h", "#include \"base/C.h\"\n" }, { nullptr, nullptr }, { nullptr, nullptr } },
      1, "core/mid  <- the folder is not in the layer table" },
    { "platform folder",
      { { "app/D.cpp", "#include \"linux/Io.h\"\n" }, { "linux/Io.h", "" }, { nullptr, nullptr } },
      1, "app/D.cpp:1:#include \"linux/Io.h\"  <- common code includes a platform folder" },
    { "system header",
      { { "base/C.cpp", "#include <unistd.h>\n" }, { nullptr, nullptr }, { nullptr, nullptr } },
      1, "base/C.cpp:1:#include <unistd.h>  <- common code includes an operating-system header" },
    { "platform includes common",
      { { "linux/screen/S.cpp", "#include \"app/D.h\"\n#include <unistd.h>\n" },
        { "app/D.h", "" },
        { "windows/high/W.cpp", "#include \"windows/low/L.h\"\n#include \"app/D.h\"\n" } },
      0, "layering: no violations" },
    { "platform folder above",
      { { "windows/low/L.cpp", "#include \"windows/high/W.h\"\n" }, { "windows/high/W.h", "" },
        { nullptr, nullptr } },
      1, "windows/low/L.cpp:1:#include \"windows/high/W.h\"  <- includes windows/high, a layer above windows/low" },
    // The ranks alone would let the later platform reach the earlier one.
    { "other platform",
      { { "windows/high/W.cpp", "#include \"linux/Io.h\"\n" }, { "linux/Io.h", "" }, { nullptr, nullptr } },
      1, "windows/high/W.cpp:1:#include \"linux/Io.h\"  <- includes linux, another platform than windows/high" },
};

// Creates the parent folders before opening the file. A failure there is kept in error, so the
// result is false even if the stream opens.
bool writeFile(const std::string& path, const char* text)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // Binary mode writes "\n" with no translation, so the line numbers in the findings are the
    // same in every build.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return !error && out.good();
}

// Runs the check over the tree; status receives its exit status.
std::string checkTree(const std::string& tree, int* status)
{
    // The script comes from the source tree and reads the scratch tree. Both paths are
    // shell-quoted because they pass through a command line.
    const std::string script = std::string(sourceDirectory()) + "/scripts/check_layers.sh";
    return commandOutput("bash " + shellQuote(script) + " " + shellQuote(tree), status);
}

}  // namespace

TEST(LayerCheck, NamesEachIncludeAgainstTheOrder)
{
    // Each case builds a new scratch directory, so no case's files or table reach another case's
    // check.
    for (const T_Case& c : kCases) {
        // Names the case in every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        ScratchDirectory tree;
        // Each tree gets the same table at scripts/layers.txt. The ASSERT ends the whole test at
        // the first write that fails.
        ASSERT_TRUE(writeFile(tree.file("scripts/layers.txt"), kTable));
        for (const T_File& file : c.files)
            if (file.path != nullptr)
                ASSERT_TRUE(writeFile(tree.file(file.path), file.text));
        // Starts at -1, which matches no expected status, so a status that is never set cannot
        // pass.
        int status = -1;
        std::string output = checkTree(tree.path(), &status);
        EXPECT_EQ(c.status, status) << output;
        // Appending "\n" keeps a finding from matching a longer line that only begins with it.
        EXPECT_NE(std::string::npos, output.find(std::string(c.finding) + "\n")) << output;
        if (c.status != 0)
            EXPECT_NE(std::string::npos, output.find("1 include(s) against the layering")) << output;
    }
}

// An empty scratch tree has no scripts/layers.txt. The check must then exit with 2, apart from the
// 1 it gives for violations.
TEST(LayerCheck, RefusesATreeWithoutTable)
{
    ScratchDirectory tree;
    int status = -1;
    std::string output = checkTree(tree.path(), &status);
    EXPECT_EQ(2, status) << output;
}
