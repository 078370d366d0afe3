#pragma once
// The planner's side panel: every horn as a card with "All taps", the venue's name and amp
// rating, the map data and its refresh, the work order heading and the file actions, the
// readiness checks, the wire runs and Clear Layout. Layout changes go through the page's edit
// runner; the name, rating, work order heading, run rows and refresh are saved directly.
// Main thread.

#include "Orvane/base/IsolationCheck.h"
#include "Orvane/coverage/model/WorkOrderInfo.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"

#include <QObject>

namespace orvane {

class InspectorModel final : public QObject {
    Q_OBJECT
public:
    explicit InspectorModel(CoveragePageModel& page, QObject* parent = nullptr);
    ~InspectorModel() override;

    CoveragePageModel& page() { return page_; }

    // ---- horns -----------------------------------------------------------------------------------
    LiveList<Horn> horns();
    QString hornsHeading();
    // "1.9 W" ... "30 W" with their wattages.
    static std::vector<std::pair<QString, double>> allTapsChoices();
    void setAllTaps(double watts);
    static QString noHornsText();
    static QString aimHelpText();
    void deleteHorn(const Live<Horn>& horn);
    void selectHorn(const Live<Horn>& horn);

    // ---- venue -----------------------------------------------------------------------------------
    QString name() const;
    // Every keystroke writes; Return saves.
    void setName(const QString& name);
    void commitName();
    struct AmpChoice {
        QString title;
        double watts;
        bool operator==(const AmpChoice&) const = default;
    };
    // The four fixed ratings, and the stored one when it is none of them.
    std::vector<AmpChoice> ampChoices() const;
    void setAmpRating(double watts);
    QString mapDataText() const;

    // ---- map data refresh ------------------------------------------------------------------------
    bool refetching() const { return refetching_; }
    const std::optional<MapBuildProgress>& refetchStep() const { return refetchStep_; }
    std::optional<QString> refetchStepText() const;
    const std::optional<QString>& fetchError() const { return fetchError_; }
    QString refreshTitle() const;
    void refresh();

    // ---- work order ------------------------------------------------------------------------------
    WorkOrderInfo workOrder() const;
    void setWorkOrderTitle(const QString& title);
    void setWorkOrderScope(const QString& scope);
    void setWorkOrderAerial(bool aerial);

    // ---- checks and wire runs --------------------------------------------------------------------
    std::vector<IsolationCheck> checks();
    // "checkmark", "exclamationmark.triangle.fill" or "circle".
    static QString checkSymbol(IsolationCheck::Status status);
    LiveList<WireRun> wireRuns();
    // A run row changed its own settings: saved and recomputed, no undo step.
    void wireRunChanged();
    void deleteWireRun(const Live<WireRun>& run);
    static QString noRunsText();

    // ---- Clear Layout ----------------------------------------------------------------------------
    QString clearTitle() const;
    static QString clearMessage();
    void clearLayout();

signals:
    void changed();

private:
    void writeWorkOrder(const std::function<void(WorkOrderInfo&)>& change);

    CoveragePageModel& page_;
    bool refetching_ = false;
    std::optional<MapBuildProgress> refetchStep_;
    std::optional<QString> fetchError_;
    std::unique_ptr<OSMImport::Fetcher> fetcher_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
