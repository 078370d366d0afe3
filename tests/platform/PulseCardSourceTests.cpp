// Which capture source is a sink's microphone input: the same bus path, else the same ALSA
// card; a side without either names no card.

#include "Orvane/platform/linux/PulseCardSource.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Properties = std::map<std::string, std::string>;

TEST(PulseCardSourceTest, TheBusPathDecidesAndElseTheAlsaCard)
{
    const Properties usbA{{"device.bus_path", "pci-0000:00:14.0-usb-0:1:1.0"}, {"alsa.card", "1"}};
    const Properties usbB{{"device.bus_path", "pci-0000:00:14.0-usb-0:2:1.0"}, {"alsa.card", "1"}};
    const Properties card1{{"alsa.card", "1"}};
    const Properties card2{{"alsa.card", "2"}};
    const Properties none{{"device.description", "Null"}};
    struct Case {
        const char* name;
        Properties sink, source;
        bool same;
    };
    const Case cases[] = {
        {"same bus path", usbA, usbA, true},
        {"bus paths differ though the card number matches", usbA, usbB, false},
        {"no bus path on one side: the card", usbA, card1, true},
        {"other card", card1, card2, false},
        {"nothing to match", none, none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameCard(c.sink, c.source), c.same) << c.name;
    EXPECT_TRUE(hasCard(card1));
    EXPECT_FALSE(hasCard(none));
}

} // namespace
} // namespace orvane
