#pragma once
// SystemSettings that opens nothing: it records each pane asked for and answers as scripted
// (every pane opens unless told otherwise).

#include "Orvane/platform/SystemSettings.h"

#include <set>
#include <vector>

namespace orvane {

class SimulatedSystemSettings final : public SystemSettings {
public:
    bool open(Pane pane) override
    {
        opened.push_back(pane);
        return !unavailable.contains(pane);
    }

    std::vector<Pane> opened;
    std::set<Pane> unavailable;
};

} // namespace orvane
