#include "Orvane/base/LateLibrary.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(LateLibrary, ResolvesByNameAndNamesTheFirstSymbolMissing)
{
    auto library = LateLibrary::open("libm.so.6");
    ASSERT_TRUE(library) << library.error();
    double (*cosine)(double) = nullptr;
    int (*absent)() = nullptr;
    int (*alsoAbsent)() = nullptr;
    library->resolve(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(library->firstMissing().empty());

    library->resolve(absent, "orvane_no_such_function");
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

} // namespace
} // namespace orvane
