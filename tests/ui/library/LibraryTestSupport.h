#pragma once
// A library on a real store file with the page's collaborators: user defaults in a temporary
// file, a host that records its log lines and answers previews as scripted, an undo manager.

#include "model/LibraryFixture.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/UndoManager.h"
#include "Orvane/ui/library/LibraryHost.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

class FakeLibraryHost : public LibraryHost {
public:
    std::optional<std::string> previewAnnouncement(const Live<Announcement>& a) override
    {
        previewed.push_back(a->title);
        return previewError;
    }
    std::optional<std::string> previewSequence(const Live<PlaySequence>& s, int) override
    {
        previewed.push_back(s->title);
        return previewError;
    }
    void log(const std::string& line) override { logLines.push_back(line); }
    void toast(const std::string& text) override { toasts.push_back(text); }

    std::optional<std::string> previewError;
    std::vector<std::string> previewed;
    std::vector<std::string> logLines;
    std::vector<std::string> toasts;
};

class LibraryPageFixture : public LibraryFixture {
protected:
    // A plain announcement with the values the listing reads.
    Live<Announcement> add(std::string title, double duration = 10, std::string kind = "speech",
                           std::optional<std::int64_t> slot = std::nullopt)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.duration = duration;
        a.loudnessLUFS = -18;
        a.sourceKindRaw = "imported";
        a.kindRaw = std::move(kind);
        a.quickBoardSlot = slot;
        a.createdAt = clock.now();
        return store->context().insert(std::move(a));
    }
    std::vector<std::string> titles(const std::vector<Live<Announcement>>& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r->title);
        return out;
    }
    std::vector<std::string> titles(const std::vector<Live<PlaySequence>>& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r->title);
        return out;
    }

    Defaults defaults{folder.path() / "defaults.json"};
    FakeLibraryHost host;
    UndoManager undo;
};

} // namespace orvane::testing
