/*
 * Works out which venue map is shown by matching the stored id against a fresh fetch on each call,
 * so neither the list nor the choice is cached here. Opening the sheet builds a model whose
 * completion callback runs through pick(), while its close request comes back through
 * setCreating(false).
 */
#include "Orvane/coverage/ui/CoveragePickerModel.h"

#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

namespace orvane {

CoveragePickerModel::CoveragePickerModel(CoverageHost& host, std::unique_ptr<PlaceSearch> places, QObject* parent)
    : QObject(parent), host_(host), places_(std::move(places))
{
}

CoveragePickerModel::~CoveragePickerModel() = default;

LiveList<Site> CoveragePickerModel::sites()
{
    auto all = host_.context().fetch<Site>(FetchRequest{{}, {SortKey{"name"}}, std::nullopt});
    return all ? *all : LiveList<Site>{};
}

Live<Site> CoveragePickerModel::site()
{
    const LiveList<Site> all = sites();
    if (all.empty())
        return nullptr;
    // A missing option reads as empty text, which equals no UUID text. It and the id of a deleted
    // map both fall through to the first map by name.
    const QString chosen = QString::fromStdString(host_.defaults().stringValue(kCoverageSiteKey).value_or(""));
    for (const auto& s : all)
        if (uuidText(s->id) == chosen)
            return s;
    return all.front();
}

void CoveragePickerModel::pick(const QUuid& siteID)
{
    host_.defaults().set(kCoverageSiteKey, uuidText(siteID).toStdString());
    emit changed();
}

void CoveragePickerModel::setCreating(bool on)
{
    // A repeated value neither replaces the sheet model nor emits again.
    if (on == creating_)
        return;
    creating_ = on;
    // A making that still runs keeps its sheet model; the next opening gets a fresh one.
    if (on && (!sheet_ || !sheet_->working())) {
        // The assignment destroys the previous model, and its connection goes with it.
        sheet_ =
            std::make_unique<NewSiteSheetModel>(host_, *places_, [this](const Live<Site>& made) { pick(made->id); });
        connect(sheet_.get(), &NewSiteSheetModel::closeRequested, this, [this] { setCreating(false); });
    }
    emit creatingChanged();
}

QString CoveragePickerModel::emptyTitle()
{
    return QStringLiteral("No venue map yet");
}

QString CoveragePickerModel::emptyDescription()
{
    return QStringLiteral("Make a map of your venue, place the poles and horns, and see where announcements will be "
                          "clear before anyone climbs a pole.");
}

QString CoveragePickerModel::newButtonTitle()
{
    return QStringLiteral("New Venue Map…");
}

} // namespace orvane
