// The blkid cache: which file it is, and the labels and UUIDs it gives.
#include "linux/BlkidCache.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "support/HostTablesGuard.h"

// It looks up by label when one is given, else by UUID; an index equal to getSize means nothing
// was found, and "|A" marks an ambiguous element, as in "/p/1|A".
static std::string describe(BlkidCache& cache, const char* label, const char* uuid)
{
    size_t index = label != nullptr ? cache.findLabel(label) : cache.findUuid(uuid);
    if (index == cache.getSize())
        return "(none)";
    return std::string(cache.deviceAt(index)) + (cache.isAmbiguous(index) ? "|A" : "");
}

// Attribute names match in any case, as label and Uuid show. An unquoted value stops before ">",
// so the label is "plain" and "plain>" is not found. Inside quotes, a backslash escapes a quote or
// a backslash, and ">" stays in the value. Tabs, CR and LF separate attributes, and the spaces
// around the path are dropped. PARTUUID and PARTLABEL never count as UUID or LABEL. An element
// that is not closed, or has no space after "device", is dropped.
TEST(BlkidCache, ParsesElementsAttributesAndQuoting)
{
    // DEVNO may be decimal or hexadecimal with 0x or 0X, so 259 and 0x103 are the same number, the
    // one /dev/null has (1:3). An element is dropped when its number differs from the path's,
    // cannot be parsed, is empty or negative, or when its path cannot be checked; a path without
    // DEVNO is kept even if it does not exist.
    static const struct {
        const char* text;
        const char* label;     // looked up: label, else uuid
        const char* uuid;
        const char* found;
    } cases[] = {
        { "<device DEVNO=\"0x0103\" TIME=\"1.2\" LABEL=\"data\" UUID=\"12-AB\" TYPE=\"vfat\">/dev/null</device>\n",
          "data", nullptr, "/dev/null" },
        { "<device DEVNO=\"0x0103\" LABEL=\"data\" UUID=\"12-AB\">/dev/null</device>", nullptr, "12-AB", "/dev/null" },
        { "<device label=\"x\" Uuid=\"u\">/dev/zero</device>", "x", nullptr, "/dev/zero" },
        { "<device label=\"x\" Uuid=\"u\">/dev/zero</device>", nullptr, "u", "/dev/zero" },
        { "<device LABEL=plain UUID=u2>/p/a</device>", "plain", nullptr, "/p/a" },
        { "<device LABEL=plain>/p/a</device>", "plain>", nullptr, "(none)" },
        { "<device LABEL=\"say \\\"hi\\\" \\\\ ok\">/p/b</device>", "say \"hi\" \\ ok", nullptr, "/p/b" },
        { "<device LABEL=\"a>b\">/p/c</device>", "a>b", nullptr, "/p/c" },
        { "<device\tLABEL=\"t\"\r\n  >  /p/d  </device>", "t", nullptr, "/p/d" },
        { "<device PARTUUID=\"pp\" LABEL=\"l\">/p/e</device>", nullptr, "pp", "(none)" },
        { "<device PARTLABEL=\"pl\">/p/e</device>", "pl", nullptr, "(none)" },
        { "<device LABEL=\"z\">/p/f", "z", nullptr, "(none)" },            // never closed
        { "<deviceLABEL=\"z\">/p/f</device>", "z", nullptr, "(none)" },
        // DEVNO: hexadecimal or decimal, and it must be the path's number
        { "<device DEVNO=\"259\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "/dev/null" },
        { "<device DEVNO=\"0X103\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "/dev/null" },
        { "<device DEVNO=\"0x0105\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "(none)" },
        { "<device DEVNO=\"0x01g3\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "(none)" },
        { "<device DEVNO=\"\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "(none)" },
        { "<device DEVNO=\"-1\" LABEL=\"n\">/dev/null</device>", "n", nullptr, "(none)" },
        { "<device DEVNO=\"0x103\" LABEL=\"n\">/tarvelkit/no/such/device</device>", "n", nullptr, "(none)" },
        { "<device LABEL=\"n\">/tarvelkit/no/such/device</device>", "n", nullptr, "/tarvelkit/no/such/device" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new cache for each case keeps entries from carrying over between cases.
        BlkidCache cache;
        cache.parse(c.text);
        EXPECT_EQ(describe(cache, c.label, c.uuid), c.found);
    }
}

TEST(BlkidCache, SharedLabelOrUuidMakesBothElementsAmbiguous)
{
    BlkidCache cache;
    cache.parse("<device LABEL=\"twice\" UUID=\"u1\">/p/1</device>\n"
                "<device LABEL=\"once\" UUID=\"u2\">/p/2</device>\n"
                "<device LABEL=\"twice\" UUID=\"u3\">/p/3</device>\n"
                "<device LABEL=\"other\" UUID=\"u2\">/p/4</device>\n"
                "<device LABEL=\"alone\" UUID=\"u5\">/p/5</device>\n");
    // Duplicate keys are not merged: all five elements are kept.
    ASSERT_EQ(cache.getSize(), 5u);
    // A lookup returns the first element with the key, so "twice" gives /p/1, while /p/3 is
    // reached by its UUID.
    EXPECT_EQ(describe(cache, "twice", nullptr), "/p/1|A");
    EXPECT_EQ(describe(cache, nullptr, "u3"), "/p/3|A");
    // The label "once" is unique, but its UUID u2 also belongs to /p/4, so both elements are
    // marked.
    EXPECT_EQ(describe(cache, "once", nullptr), "/p/2|A");     // its UUID is shared
    EXPECT_EQ(describe(cache, "other", nullptr), "/p/4|A");
    EXPECT_EQ(describe(cache, "alone", nullptr), "/p/5");
}

TEST(BlkidCache, CacheFileComesFromEnvironmentConfigurationOrDefaults)
{
    // BLKID_FILE wins over any configuration. Otherwise, the last CACHE_FILE line counts, with its
    // surrounding blanks trimmed, and it is read from the file named by BLKID_CONF or else from
    // blkid.conf. If that last line is empty, the defaults apply rather than the earlier line. The
    // defaults are run-blkid.tab when it exists, else blkid.tab.
    static const struct {
        const char* blkidFile;     // BLKID_FILE, or null
        bool confFromEnvironment;  // configuration named by BLKID_CONF
        const char* config;        // its text, or null for no file
        bool runCacheExists;       // the first default cache
        const char* expected;      // "@" stands for the scratch directory
    } cases[] = {
        { "/from/env", false, "CACHE_FILE=/from/conf\n", true, "/from/env" },
        { nullptr, false, "CACHE_FILE=/first\n  CACHE_FILE= /second \t\nEVALUATE=udev\n", true, "/second" },
        { nullptr, true, "# comment\n\tCACHE_FILE=/via/env/conf", false, "/via/env/conf" },
        { nullptr, false, "CACHE_FILE=/first\nCACHE_FILE=  \n", true, "@/run-blkid.tab" },
        { nullptr, false, "XCACHE_FILE=/no\n", false, "@/blkid.tab" },
        { nullptr, false, nullptr, true, "@/run-blkid.tab" },
        { nullptr, false, nullptr, false, "@/blkid.tab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(no configuration)");
        // Each case builds its own guard, and "@" is resolved against that guard's directory.
        HostTablesGuard host;
        std::string configName = c.confFromEnvironment ? "other.conf" : "blkid.conf";
        if (c.config != nullptr)
            host.write(configName, c.config);
        if (c.confFromEnvironment)
            setenv("BLKID_CONF", host.file(configName).c_str(), 1);
        if (c.blkidFile != nullptr)
            setenv("BLKID_FILE", c.blkidFile, 1);
        if (c.runCacheExists)
            host.write("run-blkid.tab", "");
        std::string expected = c.expected;
        if (expected[0] == '@')
            expected = host.directory() + expected.substr(1);
        char* name = blkidCacheFileName();
        EXPECT_EQ(std::string(name), expected);
        // The returned name is released by the caller with free.
        free(name);
    }
}

TEST(BlkidCache, LoadReadsTheNamedFileOnly)
{
    HostTablesGuard host;
    host.write("blkid.conf", "CACHE_FILE=" + host.file("mine.tab") + "\n");
    host.write("mine.tab", "<device LABEL=\"mine\">/p/m</device>\n");
    host.write("blkid.tab", "<device LABEL=\"default\">/p/d</device>\n");
    BlkidCache cache;
    cache.load();
    EXPECT_EQ(describe(cache, "mine", nullptr), "/p/m");
    // Only the configured file is read; blkid.tab is ignored.
    EXPECT_EQ(describe(cache, "default", nullptr), "(none)");

    unlink(host.file("mine.tab").c_str());
    BlkidCache empty;
    // Once the configured file is removed, load gives an empty cache rather than reading
    // blkid.tab.
    empty.load();
    EXPECT_EQ(empty.getSize(), 0u);
}
