#pragma once
// What the planner's widget tests share: one QApplication for the whole run, PNGs of the
// states under <build>/screenshots/<view>/, a site with a horn to colour, and the event loop
// until a session's background work is done.

#include "ui/WidgetApplication.h"

#include "Orvane/coverage/engine/CoverageSettling.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/store/ModelContext.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::test {

inline void shot(QWidget& widget, const QString& view, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR) + u'/' + view;
    QDir().mkpath(dir);
    EXPECT_TRUE(widget.grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
}

// A site with one pole and one horn on it, switched on: enough for an estimate to colour.
inline void seedFairgroundWithOneHorn(LibraryStore& store)
{
    ModelContext& context = store.context();
    const auto site = context.insert(makeNewSite(store.currentProfile()->id, "Fairground", "", 40, -75));
    const auto pole = context.insert(Pole{QUuid::createUuid(), std::nullopt, "A", 40.0002, -75, 20, false, false});
    context.modify(pole, [&](Pole& p) { p.site = site->id; });
    const auto horn =
        context.insert(Horn{QUuid::createUuid(), std::nullopt, std::nullopt, "A-1", std::nullopt, 0, 10, 15, true});
    context.modify(horn, [&](Horn& h) { h.pole = pole->id; });
}

// The session's shadows and estimates all back; a session that never settles fails the test
// after a minute rather than hanging it.
inline void settle(CoverageSession& session)
{
    ASSERT_TRUE(waitUntilSettled(session, std::chrono::minutes(1)))
        << "the session's shadows and estimates never came back";
}

} // namespace orvane::test
