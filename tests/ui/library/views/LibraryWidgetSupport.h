#pragma once
// What the library page's widget tests share: the widget application, screenshots under
// screenshots/library/, finding buttons by their text, a chime source that previews nothing
// but keeps the playing id the inspectors follow, and the library workspace shown over a real
// store.

#include "ui/WidgetApplication.h"
#include "ui/library/LibraryTestSupport.h"

#include "Orvane/ui/kit/ChimeSource.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orvane::testing {

inline QApplication& widgetApplication()
{
    static int argc = 1;
    static char name[] = "orvane_ui_library_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
        ? qobject_cast<QApplication*>(QCoreApplication::instance())
        : new QApplication(argc, argv);
    viewtest::useProgramLook();
    return *app;
}

inline void saveScreenshot(QWidget& widget, const std::string& name)
{
    viewtest::saveScreenshot(widget, QStringLiteral("library"), QString::fromStdString(name));
}

// The first visible button under `root` whose text begins with `text`.
template <class Button = QAbstractButton> Button* findButton(QWidget& root, const QString& text)
{
    for (auto* b : root.findChildren<Button*>())
        if (b->text().startsWith(text) && b->isVisibleTo(&root))
            return b;
    return nullptr;
}

class QuietChimeSource : public ChimeSource {
public:
    std::vector<ChimeChoice> customChimes() override { return {}; }
    std::expected<ChimeChoice, std::string> importChime(const QString&) override { return std::unexpected("not here"); }
    ChimeChoice profileChime() override { return ChimeChoice::builtIn(BuiltInChime::twoTone); }
    bool hasZoneOutputs() override { return false; }
    PreviewOutcome togglePreview(const QUuid&, const ChimeChoice&) override { return {}; }
    std::optional<QUuid> playingID() override { return playing; }
    void stopPreview() override { setPlaying(std::nullopt); }
    bool systemOutputIsPA() override { return false; }
    std::string systemOutputRefusal() override { return {}; }
    void setPlaying(std::optional<QUuid> id)
    {
        playing = id;
        emit playingChanged();
    }
    std::optional<QUuid> playing;
};

class WorkspaceFixture : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        widgetApplication();
        LibraryPageFixture::SetUp();
        services.chimes = &chimes;
    }
    void TearDown() override
    {
        workspace.reset();
        model.reset();
        LibraryPageFixture::TearDown();
    }
    // Makes the page model and the workspace over `services` and shows them.
    void open(ImportPipeline::Environment imports = {})
    {
        model = std::make_unique<LibraryPageModel>(*store, defaults, host, &undo, imports);
        workspace = std::make_unique<LibraryWorkspace>(*model, services);
        workspace->resize(1100, 640);
        workspace->show();
        settle();
    }
    // Lets queued redraws and sheets happen.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QDialog* sheet() { return workspace->openSheet(); }

    QuietChimeSource chimes;
    LibraryServices services;
    std::unique_ptr<LibraryPageModel> model;
    std::unique_ptr<LibraryWorkspace> workspace;
};

} // namespace orvane::testing
