/*
 * Loads shared libraries at run time and looks up their functions by name, first one by one and
 * then as a whole table. A lookup that fails is not reported at once: the library remembers the
 * first missing name, and loading a table turns that into an error for the operator. The C maths
 * library serves as the one that is present.
 */
#include "Orvane/base/LateLibrary.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(LateLibrary, ResolvesByNameAndNamesTheFirstSymbolMissing)
{
    auto library = LateLibrary::open("libm.so.6");
    ASSERT_TRUE(library) << library.error();
    // The pointer's type is the only statement of the signature; a lookup by name cannot check it
    // against the library.
    double (*cosine)(double) = nullptr;
    int (*absent)() = nullptr;
    int (*alsoAbsent)() = nullptr;
    library->resolve(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(library->firstMissing().empty());

    library->resolve(absent, "orvane_no_such_function");
    // A second failure must not overwrite the first name.
    library->resolve(alsoAbsent, "orvane_nor_this_one");
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(library->firstMissing(), "orvane_no_such_function");
}

TEST(LateLibrary, AMissingLibraryGivesTheLoadersReason)
{
    const auto library = LateLibrary::open("liborvane-no-such-library.so.7");
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().find("liborvane-no-such-library.so.7"), std::string::npos) << library.error();
}

struct MathTable {
    double (*cosine)(double) = nullptr;
    int (*absent)() = nullptr;
};

// The operator's words name the package to install, or the library and the function it lacks.
TEST(LateLibrary, ATableThatCannotBeFilledSaysWhatToInstall)
{
    // Judging by the messages below, the first text names the library, the second the package to
    // install when it cannot be loaded, and the third the package to reinstall when a function is
    // lacking.
    const LatePackage package{"libm", "libc6", "libc6-reinstall"};
    const auto filled = LateLibrary::loadTable<MathTable>(
        "libm.so.6", package, [](LateLibrary& library, MathTable& table) { library.resolve(table.cosine, "cos"); });
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_DOUBLE_EQ(filled->cosine(0.0), 1.0);
    // The pointer leads into the result itself, not to a copy, so it is good only as long as that
    // result lives.
    EXPECT_EQ(*loadedTable(filled), &*filled);

    const auto lacking =
        LateLibrary::loadTable<MathTable>("libm.so.6", package, [](LateLibrary& library, MathTable& table) {
            library.resolve(table.cosine, "cos");
            library.resolve(table.absent, "orvane_no_such_function");
        });
    ASSERT_FALSE(lacking);
    EXPECT_EQ(lacking.error(),
              "libm's libm.so.6 has no orvane_no_such_function; reinstall it with: sudo apt-get "
              "install --reinstall libc6-reinstall");
    EXPECT_FALSE(loadedTable(lacking));

    // The filling function must not be called when the library did not open.
    const auto missing = LateLibrary::loadTable<MathTable>("liborvane-no-such-library.so.7", package,
                                                           [](LateLibrary&, MathTable&) { FAIL(); });
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("libm could not be loaded (")) << missing.error();
    EXPECT_TRUE(missing.error().ends_with("); install it with: sudo apt-get install libc6")) << missing.error();
}

} // namespace
} // namespace orvane
