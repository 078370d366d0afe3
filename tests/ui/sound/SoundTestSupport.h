#pragma once
// Shared by the output pages' model tests: an application object over simulated devices and a
// real library in a temporary folder, scripted file panels, and a chain that records every
// assignment.

#include "app/AppFixture.h"

#include "Orvane/app/Dialogs.h"
#include "Orvane/ui/sound/ChainAccess.h"

#include <ostream>

// Readable test failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::soundtest {

struct ScriptedDialogs final : Dialogs {
    std::optional<std::filesystem::path> openAnswer;
    std::optional<std::filesystem::path> saveAnswer;
    std::vector<SavePanel> saves;
    int opens = 0;
    int alert(const Alert&) override { return -1; }
    std::optional<std::filesystem::path> open(const OpenPanel&) override
    {
        ++opens;
        return openAnswer;
    }
    std::optional<std::filesystem::path> save(const SavePanel& panel) override
    {
        saves.push_back(panel);
        return saveAnswer;
    }
};

// A chain held here; every assignment is kept in order.
struct RecordedChain {
    ProcessingChain chain = ProcessingChain::flat();
    std::vector<ProcessingChain> assigned;
    ChainAccess access()
    {
        return {[this] { return chain; },
                [this](const ProcessingChain& c) {
                    chain = c;
                    assigned.push_back(c);
                }};
    }
};

} // namespace orvane::soundtest
