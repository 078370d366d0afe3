#pragma once
// File panels answered from a script (none once it runs out), keeping every panel shown.

#include "Orvane/app/Dialogs.h"

#include <deque>

namespace orvane::test {

class PanelScript final : public Dialogs {
public:
    int alert(const Alert&) override { return -1; }
    std::optional<std::filesystem::path> open(const OpenPanel& panel) override
    {
        opens.push_back(panel);
        return next();
    }
    std::optional<std::filesystem::path> save(const SavePanel& panel) override
    {
        saves.push_back(panel);
        return next();
    }
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<OpenPanel> opens;
    std::vector<SavePanel> saves;

private:
    std::optional<std::filesystem::path> next()
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace orvane::test
