// The cross-built vantor1.scr as Windows sees it: a 64-bit GUI program carrying exactly the
// program's icons, icon group and version record, and importing only DLLs every Windows has.

#include "tests/assets/AssetFiles.h"
#include "tests/assets/PortableExecutable.h"
#include "tests/assets/ProgramResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ondessa::assets {
namespace {

// Values the PE headers must hold: 0x20B marks the 64-bit header layout, and subsystem 2 a program
// that Windows starts without a console.
constexpr std::uint16_t kMachineX64 = 0x8664;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::uint16_t kGuiSubsystem = 2;

// The program is read and parsed once for the whole suite, and the tests share the result. They
// must leave these members unchanged; a test that needs damaged bytes works on its own copy.
class WindowsProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_file = readFile(ONDESSA_WINDOWS_PROGRAM);
        Result<ExecutableContents> contents = PortableExecutable::parse(s_file);
        // A failure is kept as text because SetUp, which runs before each test, is what reports
        // it.
        s_parseError = contents ? "" : contents.error().message;
        if (contents)
            s_contents = std::move(contents).value();
    }

    void SetUp() override
    {
        // A failed assertion here keeps the test body from running. The file check comes first, so
        // a missing program is reported by its path and not as a parse error.
        ASSERT_FALSE(s_file.empty()) << "cannot read " << ONDESSA_WINDOWS_PROGRAM << " (scripts/build-windows.sh builds it)";
        ASSERT_EQ(s_parseError, "");
    }

    static inline Bytes s_file;
    static inline ExecutableContents s_contents;
    static inline std::string s_parseError;
};

TEST_F(WindowsProgram, IsA64BitGuiProgram)
{
    EXPECT_EQ(s_contents.machine, kMachineX64);
    EXPECT_EQ(s_contents.format, kPe32Plus);
    EXPECT_EQ(s_contents.subsystem, kGuiSubsystem);
}

TEST_F(WindowsProgram, HoldsExactlyTheIconsTheirGroupAndTheVersion)
{
    // ResourceScriptTest.cpp runs the same checks on the compiled script; here they show that the
    // resources reached the linked program intact.
    expectExactlyTheProgramResources(s_contents.resources);
}

TEST_F(WindowsProgram, IconImagesAreTheIconFilesImagesByteForByte)
{
    expectIconImagesOf(s_contents.resources, readAsset("ondessa.ico"));
}

TEST_F(WindowsProgram, GroupListsTheSixImagesInOrder)
{
    expectIconGroup(s_contents.resources);
}

TEST_F(WindowsProgram, VersionRecordHoldsTheFixedInfoAndTheProductTexts)
{
    expectVersionRecord(s_contents.resources);
}

std::string lowerCase(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Without static linking the C++ runtime would come as libstdc++-6.dll, libgcc_s_seh-1.dll and
// libwinpthread-1.dll, which no Windows has.
TEST_F(WindowsProgram, ImportsOnlyLibrariesEveryWindowsHas)
{
    // Windows ignores case in DLL names, so the imports are lowered before the comparison and this
    // list must stay in lower case.
    const std::vector<std::string> everyWindows = { "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
        "shell32.dll", "ole32.dll", "msvcrt.dll", "dwmapi.dll", "ucrtbase.dll" };
    std::vector<std::string> imported;
    for (const std::string& library : s_contents.importedLibraries)
        imported.push_back(lowerCase(library));
    // Without this, an empty import list would pass the loop below with nothing checked.
    EXPECT_NE(std::find(imported.begin(), imported.end(), "kernel32.dll"), imported.end());
    for (const std::string& library : imported) {
        // The universal C runtime is imported through many DLLs that share this prefix, so they
        // are matched by prefix and not listed.
        const bool universalRuntime = library.starts_with("api-ms-win-crt-");
        EXPECT_TRUE(universalRuntime || std::find(everyWindows.begin(), everyWindows.end(), library) != everyWindows.end())
            << library << " is not part of every Windows";
    }
    // Delay-loaded libraries are held apart from the ordinary imports, so the loop above would not
    // see one.
    EXPECT_EQ(s_contents.delayLoadedLibraries, std::vector<std::string> {});
}

// A cut anywhere gives an error or, where it only drops what the reader never looks at (the
// symbol table at the end), the same contents; never a read past the end.
TEST_F(WindowsProgram, ReaderSurvivesEveryTruncation)
{
    constexpr std::size_t kHeaders = 4096;
    // Each length below 4096 is tried, then steps of 997 keep the number of parses down. The odd
    // step also varies the alignment of the cuts: 4096, 5093 and 6090 leave 0, 1 and 2 when
    // divided by 4.
    for (std::size_t length = 0; length < s_file.size(); length += length < kHeaders ? 1 : 997) {
        const Result<ExecutableContents> cut = PortableExecutable::parse(std::span<const std::uint8_t>(s_file).first(length));
        // A cut this early must fail; a later one may still parse.
        if (length < kHeaders) {
            EXPECT_FALSE(cut) << "cut at " << length;
        }
        if (cut) {
            EXPECT_EQ(cut.value().resources.size(), s_contents.resources.size()) << "cut at " << length;
            EXPECT_EQ(cut.value().importedLibraries, s_contents.importedLibraries) << "cut at " << length;
        }
    }
}

// Writes the value lowest byte first, as PE fields are stored: 0x4551 becomes 51 45 00 00. The
// caller must leave room for four bytes at the offset.
void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

TEST_F(WindowsProgram, ReaderNamesTheDamage)
{
    const std::size_t peHeader = std::size_t(s_file[0x3C] | s_file[0x3D] << 8 | s_file[0x3E] << 16);
    // The 24 bytes are the 4-byte signature and the 20-byte file header; the 112 are the PE32+
    // optional header up to its directories. Entry 1, at +8, is the import table and entry 2, at
    // +16, the resources, whose size is at +20.
    const std::size_t directories = peHeader + 24 + 112; // PE32+ data directories, 8 bytes each
    struct Damage {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        std::string message;
    };
    // The first value puts "NZ" where "MZ" belongs, and the third "QE" in place of "PE".
    // 0xFFFFFF00 is the 4294967040 in its message, and 0x7FFFFFFF the 2147483647.
    const Damage cases[] = {
        { "no MZ", 0, 0x5A4E, "not an executable: no MZ signature at offset 0" },
        { "PE header past the end", 0x3C, 0xFFFFFF00, "PE header at offset 4294967040 lies past the end" },
        { "no PE signature", peHeader, 0x4551, "no PE signature at offset " + std::to_string(peHeader) },
        { "import table outside the sections", directories + 8, 0x7FFFFFF0,
            "import table at address 0x7FFFFFF0 lies in no section's data" },
        { "resources outside the sections", directories + 16, 0x7FFFFFF0,
            "resource directory at address 0x7FFFFFF0 lies in no section's data" },
        { "resources longer than their section", directories + 20, 0x7FFFFFFF, "of 2147483647 bytes runs past its section's data" },
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        // A fresh copy for each case keeps one damage from hiding the next and leaves the shared
        // file as it was.
        Bytes bytes = s_file;
        put32(bytes, damage.offset, damage.value);
        const Result<ExecutableContents> contents = PortableExecutable::parse(bytes);
        ASSERT_FALSE(contents);
        EXPECT_NE(contents.error().message.find(damage.message), std::string::npos) << contents.error().message;
    }
}

} // namespace
} // namespace ondessa::assets
