#pragma once
// The card of the selected pole: its horns in label order, Add Horn, Duplicate, Delete Pole,
// and its name, zone, height and future flag. Every change goes through the page's edit runner.
// Main thread.

#include "Orvane/coverage/model/ZoneColor.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"

namespace orvane {

class PoleEditorModel {
public:
    PoleEditorModel(CoveragePageModel& page, Live<Pole> pole) : page_(page), pole_(std::move(pole)) { }

    const Live<Pole>& pole() const { return pole_; }
    // The pole's horns in label order; the first is the template of a new horn.
    LiveList<Horn> horns() const;
    QString displayName() const;
    // None for a future pole (drawn grey); else the zone colour of the first stored horn.
    std::optional<CoverageColor> dotColor() const;
    static QString noHornsText() { return QStringLiteral("No horns on this pole."); }

    QString name() const { return QString::fromStdString(pole_->label); }
    void setName(const QString& text);
    // The zone of the first stored horn ("" without one).
    QString zone() const;
    void setZone(const QString& text);
    static constexpr double kMinHeight = 8, kMaxHeight = 50;
    QString heightText() const;
    void setHeight(double feet);
    void setFuture(bool future);

    void addHorn();
    // Clears the selection and closes the card before the pole goes.
    void deletePole(const std::function<void()>& close);
    void deleteHorn(const Live<Horn>& horn);
    void selectHorn(const Live<Horn>& horn);

private:
    LiveList<Horn> storedHorns() const;

    CoveragePageModel& page_;
    Live<Pole> pole_;
};

} // namespace orvane
