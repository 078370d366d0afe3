// The planner's console keys: a lit key glows brighter than a dark one of the same colour, and
// a checkable key lights while checked.

#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/ui/views/ConsoleKeys.h"
#include "Orvane/ui/kit/ConsolePalette.h"

using namespace orvane;
using namespace orvane::test;

namespace {

double capLightness(QWidget& key)
{
    key.resize(key.sizeHint());
    const QImage image = key.grab().toImage();
    return image.pixelColor(image.width() / 4, image.height() / 2).lightnessF();
}

TEST(ConsoleKeyViewTest, LitKeysGlow)
{
    std::unique_ptr<ConsoleKey> lit(makeConsoleKey(QStringLiteral("New Venue Map…"), consoleAmber(), true));
    std::unique_ptr<ConsoleKey> dark(makeConsoleKey(QStringLiteral("New Venue Map…"), consoleAmber(), false));
    EXPECT_FALSE(lit->keyStyle().wide);
    EXPECT_FALSE(lit->keyStyle().textColor.has_value());
    EXPECT_GT(capLightness(*lit), capLightness(*dark));

    dark->setCheckable(true);
    dark->setChecked(true);
    EXPECT_NEAR(capLightness(*dark), capLightness(*lit), 0.02);
    shot(*lit, QStringLiteral("coverage-keys"), QStringLiteral("lit"));
}

} // namespace
