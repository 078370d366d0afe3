#include "Orvane/ui/kit/DarkPalette.h"

#include "Orvane/ui/kit/WheelGuard.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace orvane {

void applyDarkPalette(QApplication& application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(0x2a, 0x2d, 0x32);
    const QColor base(0x1e, 0x20, 0x24);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor disabled(0x7a, 0x7d, 0x82);
    const QColor accent(0xf2, 0xb1, 0x34);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, disabled);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // The style etches disabled text with a light copy one pixel off. The light palette's white
    // made disabled menu items as bright as enabled ones on this dark background, so that they
    // looked ready to choose: here the etch is the window's own colour and does not show.
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    application.setPalette(p);
    WheelGuard::install(application);
}

} // namespace orvane
