#pragma once
// Which venue map the coverage page shows: every map by name, the one chosen by the stored
// option "coverageSite" (upper-case UUID text), else the first; and the New Venue Map sheet.
// Main thread.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/ui/CoverageHost.h"
#include "Orvane/coverage/ui/NewSiteSheetModel.h"

#include <QObject>

#include <memory>

namespace orvane {

class CoveragePickerModel final : public QObject {
    Q_OBJECT
public:
    CoveragePickerModel(CoverageHost& host, std::unique_ptr<PlaceSearch> places, QObject* parent = nullptr);
    ~CoveragePickerModel() override;

    CoverageHost& host() { return host_; }
    // Every venue map, by name.
    LiveList<Site> sites();
    // The chosen map, else the first by name; none without maps. Never writes the option.
    Live<Site> site();
    // Stores the id as the chosen map.
    void pick(const QUuid& siteID);

    bool creating() const { return creating_; }
    void setCreating(bool on);
    // The sheet of the current opening (made when it opens, kept while a making runs).
    NewSiteSheetModel* sheet() { return sheet_.get(); }

    // The empty state's texts.
    static QString emptyTitle();
    static QString emptyDescription();
    static QString newButtonTitle();

signals:
    // The chosen site or the list of sites may have changed.
    void changed();
    void creatingChanged();

private:
    CoverageHost& host_;
    std::unique_ptr<PlaceSearch> places_;
    std::unique_ptr<NewSiteSheetModel> sheet_;
    bool creating_ = false;
};

} // namespace orvane
