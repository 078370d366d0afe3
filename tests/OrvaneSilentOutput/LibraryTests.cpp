// The shipped library as a file: what it exports, what it needs, and the bundle laid out around it.

#include "DriverHost.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <time.h>

namespace silentoutput_test {
namespace {

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string; dynamicLinkage reports that through
    // its size check.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct DynamicLinkage {
    std::set<std::string> exported; // defined global and weak symbols
    std::set<std::string> needed;   // the libraries it asks the loader for
};

// Reads the dynamic symbol table and the needed libraries of a 64-bit ELF shared object.
DynamicLinkage dynamicLinkage(const std::string& path)
{
    DynamicLinkage linkage;
    const std::string image = readFile(path);
    if (image.size() < sizeof(Elf64_Ehdr)) {
        ADD_FAILURE() << path << " is not an ELF file";
        return linkage;
    }
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header->e_ident), 4), "\177ELF");
    EXPECT_EQ(header->e_ident[EI_CLASS], ELFCLASS64);
    // Works from the section headers, not the program headers, so a library without a section
    // table would give two empty sets.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    // Names in a string table end at a zero byte, which is where the string constructed here
    // stops.
    auto stringAt = [&](const Elf64_Shdr& table, size_t offset) {
        return std::string(image.data() + table.sh_offset + offset);
    };
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& section = sections[i];
        // For the two section types handled below, sh_link is the index of the string table that
        // holds their names.
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (section.sh_type == SHT_DYNSYM) {
            const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + section.sh_offset);
            for (size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
                const int binding = ELF64_ST_BIND(symbols[s].st_info);
                // An undefined symbol is an import, and a local one cannot be seen by other
                // libraries. Weak symbols count because inline functions and template instances of
                // C++ code are exported that way when their visibility is not restricted.
                if (symbols[s].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                    linkage.exported.insert(stringAt(strings, symbols[s].st_name));
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            const auto* entries = reinterpret_cast<const Elf64_Dyn*>(image.data() + section.sh_offset);
            // Other tags use the same field for addresses or sizes, so only DT_NEEDED entries may
            // be looked up as string offsets.
            for (size_t e = 0; e < section.sh_size / sizeof(Elf64_Dyn); ++e)
                if (entries[e].d_tag == DT_NEEDED)
                    linkage.needed.insert(stringAt(strings, entries[e].d_un.d_val));
        }
    }
    return linkage;
}

TEST(SilentOutputLibrary, ExportsOnlyItsFactoryAndNeedsOnlyTheSystemLibraries)
{
    const DynamicLinkage shipped = dynamicLinkage(ORVANE_SILENT_OUTPUT_LIBRARY);
    // Compares whole sets, so one stray symbol fails as surely as a missing factory.
    EXPECT_EQ(shipped.exported, std::set<std::string>{"OrvaneSilentOutputCreate"});
    const std::set<std::string> system{"libc.so.6", "libm.so.6", "libgcc_s.so.1", "libstdc++.so.6"};
    // The list is an upper bound: the library may need fewer of these, but nothing else.
    for (const std::string& library : shipped.needed)
        EXPECT_TRUE(system.contains(library)) << "needs " << library;

    const DynamicLinkage testBuild = dynamicLinkage(ORVANE_SILENT_OUTPUT_TESTING_LIBRARY);
    EXPECT_EQ(testBuild.exported, (std::set<std::string>{"OrvaneSilentOutputCreate", "OrvaneSilentOutputTestReset"}));
}

TEST(SilentOutputLibrary, BundleCarriesTheLibraryAndABuildVersion)
{
    const std::filesystem::path bundle = ORVANE_SILENT_OUTPUT_BUNDLE;
    EXPECT_EQ(bundle.filename(), "OrvaneSilentOutput.driver");
    const std::filesystem::path library = std::filesystem::path(ORVANE_SILENT_OUTPUT_LIBRARY).filename();
    // Compares the contents byte for byte, so an outdated copy in the bundle fails.
    EXPECT_EQ(readFile(bundle / "Contents" / "Linux" / library), readFile(ORVANE_SILENT_OUTPUT_LIBRARY));

    // Has to stay a named string, because the match results point into it.
    const std::string info = readFile(bundle / "Contents" / "Info.plist");
    std::smatch version;
    ASSERT_TRUE(
        std::regex_search(info, version, std::regex(R"(<key>CFBundleVersion</key>\s*<string>([0-9.]+)</string>)")));
    EXPECT_TRUE(version[1].str().starts_with(std::string(ORVANE_PROJECT_VERSION) + "."));
    // Asks for at least nine characters beyond the project version: the dot and eight more. With a
    // project version of 1.2.3, the full version would need 14 characters or more.
    EXPECT_GT(version[1].length(), std::string(ORVANE_PROJECT_VERSION).size() + 8);
    // The factory is looked up by the name given here, so it must be the same one the library
    // exports.
    EXPECT_NE(info.find("<string>OrvaneSilentOutputCreate</string>"), std::string::npos);
    EXPECT_NE(info.find("<string>" + library.string() + "</string>"), std::string::npos);
}

// The shipped build keeps its time on the monotonic clock in nanoseconds: its anchor lies between
// two readings of that clock taken around the start.
TEST(SilentOutputLibrary, ShippedBuildRunsOnTheMonotonicClock)
{
    const DriverLibrary& library = loadDriverLibrary(ORVANE_SILENT_OUTPUT_LIBRARY);
    ASSERT_NE(library.create, nullptr);
    const auto driver = static_cast<AudioServerPlugInDriverRef>(library.create(nullptr, &kAudioServerPlugInTypeUUID));
    void* interface = nullptr;
    ASSERT_EQ((*driver)->QueryInterface(driver, kAudioServerPlugInDriverInterfaceUUID, &interface), 0);
    ASSERT_EQ((*driver)->Initialize(driver, nullptr), 0);
    const DriverHost host(driver);
    // The start below sets the anchor only if no client is running yet.
    ASSERT_FALSE(host.isRunning());

    auto monotonic = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    };
    // The start reads the clock somewhere between these two readings, so its anchor must lie
    // between them, however long the calls take.
    const uint64_t before = monotonic();
    ASSERT_EQ(host.startIO(), 0);
    const uint64_t after = monotonic();
    const DriverHost::TimeStamp stamp = host.zeroTimeStamp();
    EXPECT_TRUE(host.isRunning());
    // Stops before the remaining assertions, so a failure there does not leave the driver running
    // in a library that stays loaded.
    EXPECT_EQ(host.stopIO(), 0);
    EXPECT_FALSE(host.isRunning());

    ASSERT_EQ(stamp.status, 0);
    const double ticksPerPeriod = 1e9 / 48000.0 * 16384.0;
    // Takes off the periods already counted. Normally the sample time is 0 and the host time is
    // the anchor itself; if the thread was held up past a boundary, sample 16384 takes off
    // 341333333 ns.
    const uint64_t anchor = stamp.hostTime - uint64_t(stamp.sampleTime / 16384.0 * ticksPerPeriod);
    EXPECT_GE(anchor, before);
    EXPECT_LE(anchor, after);
    EXPECT_EQ(stamp.seed, 1u);
}

} // namespace
} // namespace silentoutput_test
