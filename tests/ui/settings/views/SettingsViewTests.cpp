// The settings window's widgets offscreen over a real application object: every pane, the
// search, the setup gate while locked, the form panes' controls reaching the stored options and
// the running services, the Sound pane fitting the settings window and the main window's
// Settings page without scrolling sideways, the MIDI page learning, and the remote pane over a
// real listener on 127.0.0.1 with the pairing sheet, whose QR image decodes to the exact pairing
// link. A PNG of each state goes under <build>/screenshots/settings/.

#include "app/AppFixture.h"
#include "control/HubTestSupport.h"
#include "control/PhoneClient.h"

#include "CairnWire/PairingCode.h"
#include "Orvane/app/LoginItem.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/control/MIDIControl.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/platform/sim/MemorySecretStore.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/SchedulerCore.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/SidebarItem.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/settings/PairingSheetModel.h"
#include "Orvane/ui/settings/RemotePageModel.h"
#include "Orvane/ui/settings/SettingsPageModel.h"
#include "Orvane/ui/settings/views/MIDISettingsView.h"
#include "Orvane/ui/settings/views/PairingSheet.h"
#include "Orvane/ui/settings/views/QrImage.h"
#include "Orvane/ui/settings/views/RemoteSettingsSection.h"
#include "Orvane/ui/settings/views/RemotesFooter.h"
#include "Orvane/ui/settings/views/SettingsPaneView.h"
#include "Orvane/ui/settings/views/SettingsView.h"
#include "Orvane/ui/settings/views/SetupGate.h"
#include "Orvane/ui/shell/SettingsWindow.h"
#include "Orvane/ui/shell/ShellPalette.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

using namespace orvane;
using namespace orvane::control;

namespace {

// Registered with GoogleTest as a global environment, so SetUp runs once before the first test and
// the one QApplication serves the whole run. Widgets can't be constructed before it exists.
class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv for as long as it lives, and it is left
        // alive after SetUp returns, so these must be static rather than locals on the stack.
        static int argc = 1;
        static char name[] = "orvane_ui_settings_view_tests";
        static char* argv[] = {name, nullptr};
        // Qt picks its platform plugin inside the QApplication constructor, so this has to come
        // first. The offscreen plugin draws into memory and needs no display; the call replaces a
        // value already set in the environment.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // An application that already exists is kept, since Qt allows only one at a time. It must
        // be a QApplication, because the cast below is dereferenced without a check.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        // The program's own palette, so the screenshots show what the operator sees.
        applyDarkPalette(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
};
// Registration happens during static initialisation, before the tests are run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

// The folder for the PNGs, under a directory fixed when the tests are compiled. mkpath makes
// missing parents and succeeds when the folder is already there, so every caller can ask without
// preparing anything.
QString shotFolder()
{
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/settings");
    QDir().mkpath(dir);
    return dir;
}

// Brings the widgets up to date without an event loop running. processEvents by itself leaves
// deleteLater objects alive in that case, so their deletion is sent explicitly first; otherwise
// replaced widgets would still be found among the children.
void settle()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Shows the widget, lets its layout finish and saves what it draws. A failed save fails the test
// but doesn't stop it, and the widget stays shown afterwards, which later steps of some tests use.
void shot(QWidget& widget, const QString& name)
{
    // Qt sets WA_Resized once a size has been asked for explicitly. A size chosen by the test is
    // therefore kept, and only a widget nobody sized gets 900 by 620.
    if (!widget.testAttribute(Qt::WA_Resized))
        widget.resize(900, 620);
    widget.show();
    settle();
    EXPECT_TRUE(widget.grab().toImage().save(shotFolder() + u'/' + name + QStringLiteral(".png")));
}

// Finds the first child of that type and name that is in use, or null. Tests also rely on the null
// to show that a control is absent, so hidden matches must not count.
template <typename T> T* named(QWidget& root, const QString& name)
{
    // Widgets marked with a true "deleted" property are passed over; an unset property reads as
    // false. isVisibleTo asks whether the child would show if the root did, so the search works
    // before the root is shown.
    for (T* w : root.findChildren<T*>(name))
        if (!w->property("deleted").toBool() && w->isVisibleTo(&root))
            return w;
    return nullptr;
}

// Picks a picker's entry as a click would.
void choose(QComboBox* combo, int index)
{
    // A failed ASSERT returns from this helper only. The test that called it records the failure
    // and carries on with its next line.
    ASSERT_TRUE(combo);
    // Setting the index in code changes the selection but doesn't emit activated, which Qt keeps
    // for the user's own choices. The signal is therefore emitted by hand, after the index, so
    // that handlers reading the combo see the new entry.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The application object's side of the remote, over the real library store.
class StoreRemoteModel final : public RemoteModel {
public:
    // Holds a reference only, so the store has to outlive this model. Apart from the two functions
    // for paired phones, the overrides return fixed answers or do nothing.
    explicit StoreRemoteModel(LibraryStore& store) : store_(store) { }
    std::string hostName() const override { return "Desk"; }
    bool isLive() const override { return false; }
    StatusSnapshot statusSnapshot() override { return {}; }
    std::vector<BoardSlot> boardSlots() override { return {}; }
    Refusal playButton(std::int64_t) override { return std::nullopt; }
    Refusal playEmergencyButton(std::int64_t, const std::string&) override { return std::nullopt; }
    void stopAll() override { }
    void setHold(bool) override { }
    bool go() override { return true; }
    bool nextStep() override { return true; }
    SetLiveOutcome setLive(bool, const std::optional<std::string>&, const std::string&) override
    {
        return SetLiveOutcome::ok();
    }
    void operatorLog(const std::string&) override { }
    void systemEvent(const std::string&, bool, const std::string&, const std::string&) override { }
    // Looks a phone up by its public key with a scan over all stored rows. The result is empty for
    // an unknown key, and the first matching row wins.
    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> key) override
    {
        const QByteArray wanted(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
        const auto rows = store_.context().fetch<PairedRemote>();
        // A failed fetch is treated as an empty list, so the phone simply counts as unknown. Both
        // branches yield a temporary vector, which the range-for keeps alive for the whole loop.
        for (const auto& row : rows ? *rows : std::vector<Live<PairedRemote>>{})
            if (row->publicKey == wanted)
                return PairedRemoteRef{row->id, row->name};
        return std::nullopt;
    }
    // Stores the phone and saves at once, then hands back the new row's id. The key bytes are
    // copied into the row, so the caller's span needs to last only for the call.
    QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> key) override
    {
        auto row = store_.context().insert(PairedRemote::make(
            name, QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())), clock.now()));
        store_.save();
        return row->id;
    }
    void markRemoteSeen(const QUuid&) override { }
    // Real time, unlike the scene's clock that tests move by hand. It only stamps new rows, and no
    // test here compares that stamp.
    SystemClock clock;

private:
    LibraryStore& store_;
};

// A talk engine that turns down every clip and talk request and drops the audio it is given. The
// OnState callback is never called.
class NoTalk final : public PhoneTalkEngine {
public:
    bool playPhoneClip(const AudioBuffer&) override { return false; }
    bool beginPhoneTalk(OnState) override { return false; }
    void receivePhoneAudio(std::span<const float>) override { }
    bool remoteLiveOpen() const override { return false; }
    void feedProbe(std::span<const float>) override { }
    void endPhoneTalk(bool, const std::optional<std::string>&) override { }
};

// A relay socket the test opens or fails by hand.
class ScriptedRelaySocket final : public RelaySocket {
public:
    // The pointer leads to one slot in the fixture that every socket made by the factory shares,
    // so the slot must outlive the sockets.
    explicit ScriptedRelaySocket(RelaySocket::Events* last) : last_(last) { }
    // Nothing is connected. The callbacks are moved into the shared slot, where the test calls
    // opened or failed itself to play the network's part; a later open replaces the earlier
    // callbacks.
    void open(const QUrl&, Events events) override { *last_ = std::move(events); }
    std::optional<std::string> sendText(const QString&) override { return std::nullopt; }
    void sendBinary(const QByteArray&) override { }
    void ping() override { }
    // Empties the shared slot, so a test that finds a callback set there knows a socket was opened
    // and not cancelled since. It clears the slot whichever socket filled it.
    void cancel(std::optional<int>) override { *last_ = {}; }

private:
    RelaySocket::Events* last_;
};

// Stands in for the system clipboard and keeps the last text, so the copy button can be checked
// without touching the desktop's own clipboard.
struct RecordingClipboard final : Clipboard {
    QString text;
    void setText(const QString& t) override { text = t; }
};

// Each test gets a new application object, store, defaults and remote controller. Members are
// destroyed in reverse order, so the controller goes before the model, talk engine, secrets and
// scene it refers to; keep that order when adding members.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.standardDevices();
        app = &scene.make();
        remoteModel = std::make_unique<StoreRemoteModel>(app->store());
        // The controller uses the scene's clock and executor, so its delays pass only when a test
        // advances them. The lambda is its relay socket factory: each call makes a new scripted
        // socket writing to the same slot.
        remote = std::make_unique<RemoteController>(RemoteController::Services{
            *remoteModel, talk, scene.defaults, secrets, nullptr, scene.clock, scene.executor,
            [this] { return std::make_unique<ScriptedRelaySocket>(&relaySocket); },
            std::filesystem::path(scene.temp.path().toStdString())});
    }
    // The basic set of services, made anew for each view. The pointers are borrowed from the
    // fixture, so a view must not outlive the test. makeOutputPage stays unset, which leaves a
    // placeholder in the output panes.
    SettingsServices services()
    {
        SettingsServices s{*app, scene.runner, processes};
        s.midi = &midi;
        s.remote = remote.get();
        s.clipboard = &clipboard;
        // Records the anchor instead of opening help, in the order of the clicks, so a test can
        // check which topic each button asked for.
        s.openHelp = [this](const std::string& anchor) { helpAnchors.push_back(anchor); };
        return s;
    }
    // The services with the real output settings pages, as the program makes them.
    SettingsServices withOutputPages()
    {
        auto s = services();
        s.makeOutputPage = [this](SettingsPane p, QWidget* parent) -> QWidget* {
            using Part = OutputSettingsView::Part;
            // Any pane other than PA device and Sound ends up as the isolation part, so a new
            // output pane needs its own branch here.
            const Part part = p == SettingsPane::paDevice ? Part::paDevice
                : p == SettingsPane::sound                ? Part::sound
                                                          : Part::isolation;
            return new OutputSettingsView(*app, part, {}, parent);
        };
        return s;
    }
    // Asked for at each use instead of being kept, because choosing a pane makes its widgets again
    // and an old pointer would dangle.
    SettingsPaneView* pane(SettingsView& view) { return view.paneView(); }

    // Declared first, so it is destroyed last: almost everything below refers to its clock,
    // defaults or temporary folder.
    orvane::test::AppScene scene;
    AppModel* app = nullptr;
    QtProcessRunner processes;
    SimulatedMidiBackend midiBackend;
    MIDIControl midi{scene.defaults, scene.clock, midiBackend};
    MemorySecretStore secrets;
    NoTalk talk;
    std::unique_ptr<StoreRemoteModel> remoteModel;
    std::unique_ptr<RemoteController> remote;
    RecordingClipboard clipboard;
    // The callbacks of the relay socket last opened; empty until one opens and again after a
    // cancel.
    RelaySocket::Events relaySocket;
    std::vector<std::string> helpAnchors;
};

TEST_F(SettingsWindowTest, EveryPaneFromTheListWithItsHeader)
{
    SettingsView view(services());
    view.resize(960, 680);
    view.show();
    // The loop below uses the row number as an index into kAllSettingsPanes, so the list must hold
    // all panes in that same order. Adding a pane means changing this count and the loop's bound.
    ASSERT_EQ(view.paneList()->count(), 13);
    for (int row = 0; row < 13; ++row) {
        view.paneList()->setCurrentRow(row);
        settle();
        const SettingsPane p = kAllSettingsPanes[std::size_t(row)];
        ASSERT_EQ(pane(view)->pane(), p);
        auto* title = pane(view)->findChild<QLabel*>(QStringLiteral("paneTitle"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text().toStdString(), orvane::title(p));
        // The placeholder must be there exactly when the pane is an output pane, because
        // services() supplies no output pages. Comparing two booleans catches both a missing and a
        // stray one.
        EXPECT_EQ(bool(pane(view)->findChild<QLabel*>(QStringLiteral("outputSettingsPlaceholder"))), isOutputPane(p));
        // One help click for each row, so helpAnchors fills in list order and its first two
        // entries, checked at the end, belong to rows 0 and 1.
        QTest::mouseClick(pane(view)->findChild<QWidget*>(QStringLiteral("helpButton")), Qt::LeftButton);
        shot(view, QStringLiteral("pane-") + QString::fromUtf8(rawValue(p).data()));
    }
    // A click on a row, and one on the empty space below the rows.
    auto* list = view.paneList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    settle();
    EXPECT_EQ(pane(view)->pane(), SettingsPane::schedule);
    // Four pixels above the bottom edge is below the last row at this window height. Such a click
    // must leave both the pane and the marked row alone, so row 4 is still current afterwards.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 4));
    settle();
    EXPECT_EQ(pane(view)->pane(), SettingsPane::schedule);
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(helpAnchors.front(), "settings-general");
    EXPECT_EQ(helpAnchors[1], "settings-pa-device");
    // The stored key follows the selection. This is what lets other tests pick the opening pane by
    // writing the key before they make the view.
    EXPECT_EQ(scene.defaults.stringValue(kSettingsPaneKey), "schedule");
}

TEST_F(SettingsWindowTest, TheSettingsWindowShowsTheViewWithANewLoginItemPerPane)
{
    const auto folder = std::filesystem::path(scene.temp.path().toStdString());
    LoginItem plain(folder / "autostart" / "orvane.desktop", "/usr/bin/true");
    SettingsWindow window(plain);
    int made = 0;
    auto s = services();
    s.makeLoginItem = [&] {
        // Counts the calls, so the test can tell a new login item from one that was kept. Every
        // item made here works on the same file in the temporary folder.
        ++made;
        return std::make_unique<LoginItem>(folder / "autostart" / "orvane.desktop", "/usr/bin/true");
    };
    auto* view = new SettingsView(s);
    window.setContent(view);
    EXPECT_GE(window.minimumWidth(), 720);
    shot(window, QStringLiteral("settings-window"));
    auto* login = named<QCheckBox>(*view, QStringLiteral("loginToggle"));
    ASSERT_TRUE(login);
    // The click has to reach the disk at once: the autostart entry is expected straight
    // afterwards, with no saving step in between.
    login->click();
    EXPECT_TRUE(login->isChecked());
    EXPECT_TRUE(std::filesystem::exists(folder / "autostart" / "orvane.desktop"));
    // Going to Log and back makes the General pane a second time. The count is therefore 2: one
    // item for the first showing, one for the return, and none for Log.
    view->page().select(SettingsPane::log);
    view->page().select(SettingsPane::general);
    settle();
    EXPECT_EQ(made, 2) << "a new login item for the pane made again";
    EXPECT_TRUE(named<QCheckBox>(*view, QStringLiteral("loginToggle"))->isChecked()) << "read afresh";
}

// The Sound page is the widest pane: its minimum width reaches the window, which never squeezes
// it into scrolling sideways, whether it opens on the pane or switches to it at its minimum.
TEST_F(SettingsWindowTest, TheSoundPaneFitsTheWindowWithoutScrollingSideways)
{
    const auto folder = std::filesystem::path(scene.temp.path().toStdString());
    LoginItem plain(folder / "autostart" / "orvane.desktop", "/usr/bin/true");
    SettingsWindow window(plain);
    // Written before the view is made, so the window opens directly on Sound and its first size is
    // already tested with the widest pane.
    scene.defaults.set(kSettingsPaneKey, std::string("sound"));
    auto* view = new SettingsView(withOutputPages());
    window.setContent(view);
    // How far the pane could scroll sideways, in pixels; 0 means the content fits. It settles
    // first, because the scroll range is only right once the layout has run, and confirms the pane
    // so that a narrower one can't pass by mistake.
    auto sidewaysRange = [&] {
        settle();
        EXPECT_EQ(view->paneView()->pane(), SettingsPane::sound);
        return view->paneView()->horizontalScrollBar()->maximum();
    };
    window.show();
    EXPECT_EQ(sidewaysRange(), 0) << "at the first size, " << window.width() << " wide";
    shot(window, QStringLiteral("sound-first-size"));
    window.resize(window.minimumSize());
    EXPECT_EQ(sidewaysRange(), 0) << "at the minimum, " << window.width() << " wide";
    shot(window, QStringLiteral("sound-minimum-size"));
    // Kept while Sound is showing, since the window's minimum changes with the pane. The later
    // checks compare against this width.
    const int soundMinimum = window.minimumWidth();

    // A narrower pane lets the window narrow; choosing Sound widens it again.
    view->paneList()->setCurrentRow(0);
    settle();
    window.resize(window.minimumSize());
    settle();
    // Without this the last part would prove nothing: the window must really have become narrower
    // than Sound needs before switching back can widen it.
    ASSERT_LT(window.width(), soundMinimum);
    auto* list = view->paneList();
    // The row is found by the pane number stored in its user data, not by a fixed position, so
    // reordering the list doesn't break this test. The real click takes the same path as the
    // operator's.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == int(SettingsPane::sound))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    EXPECT_EQ(sidewaysRange(), 0) << "after switching, " << window.width() << " wide";
    EXPECT_GE(window.width(), soundMinimum);
    shot(window, QStringLiteral("sound-after-switching"));
}

// The main window's Settings page with the sidebar dragged to its widest.
TEST_F(SettingsWindowTest, TheSoundPaneFitsTheMainWindowsSettingsPage)
{
    scene.defaults.set(kSettingsPaneKey, std::string("sound"));
    PageRegistry pages;
    pages.add(SidebarItem::settings,
              [this](QWidget* parent) -> QWidget* { return new SettingsView(withOutputPages(), parent); });
    RootPageModel root(scene.defaults, app->volunteer(), false);
    RootView window(RootView::Parts{root, pages, false, {}, &app->scheduler(), nullptr, {}});
    root.appear();
    root.choose(SidebarItem::settings);
    // The smallest size the window suggests and two larger ones. The smallest is the hard case,
    // because the sidebar takes its 260 pixels from the least width.
    for (const QSize size : {window.minimumSizeHint(), QSize(1300, 760), QSize(1600, 1000)}) {
        window.resize(size);
        window.show();
        auto* split = window.findChild<QSplitter*>(QStringLiteral("split"));
        ASSERT_TRUE(split);
        // The sidebar gets 260 and the page the rest, for example 1040 of 1300. It is set again
        // for each size, since resizing the window shares the width out anew.
        split->setSizes({260, size.width() - 260});
        settle();
        auto* view = qobject_cast<SettingsView*>(window.page());
        ASSERT_TRUE(view);
        ASSERT_EQ(view->paneView()->pane(), SettingsPane::sound);
        EXPECT_EQ(view->paneView()->horizontalScrollBar()->maximum(), 0) << size.width() << " wide";
        shot(window, QStringLiteral("main-window-sound-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(SettingsWindowTest, SearchSelectsAndAnotherViewSwitchesThePane)
{
    // Opens on a pane that the search word doesn't match, so the change to Sound below can only
    // come from the search.
    scene.defaults.set(kSettingsPaneKey, std::string("pa-device"));
    SettingsView view(services());
    view.show();
    QTest::keyClicks(view.searchField(), QStringLiteral("tone"));
    settle();
    EXPECT_EQ(pane(view)->pane(), SettingsPane::sound);
    EXPECT_EQ(view.paneList()->count(), 2); // Sound, Emergency Tone
    // The keys are added to what is already in the field, so the search is now "tonezz" and
    // matches nothing. The list empties but the pane last shown stays.
    QTest::keyClicks(view.searchField(), QStringLiteral("zz"));
    settle();
    EXPECT_EQ(view.paneList()->count(), 0);
    EXPECT_TRUE(view.noMatch()->isVisible());
    EXPECT_EQ(pane(view)->pane(), SettingsPane::sound);
    shot(view, QStringLiteral("search-no-match"));

    // The search still matches nothing here, so the list has no row to select. The view must
    // follow the stored key itself to reach Emergency Tone.
    scene.defaults.set(kSettingsPaneKey, std::string("emergency")); // the emergency sheet's button
    settle();
    EXPECT_EQ(pane(view)->pane(), SettingsPane::emergency);
}

TEST_F(SettingsWindowTest, TheGateStandsInWhileLocked)
{
    // Both are set before the view is made: there has to be a code to ask for, and arming is what
    // locks the settings.
    app->volunteer().setCode("1234");
    app->volunteer().setArmed(true);
    SettingsView view(services());
    view.show();
    EXPECT_TRUE(view.gate()->showsLock());
    shot(view, QStringLiteral("gate-locked"));
    QTest::mouseClick(view.gate()->setupButton(), Qt::LeftButton);
    ASSERT_TRUE(view.gate()->codeSheet());
    // No button or Enter follows, so typing the last of the four digits must be enough to submit
    // the code.
    QTest::keyClicks(view.gate()->codeSheet()->field(), QStringLiteral("1234"));
    settle();
    EXPECT_FALSE(view.gate()->showsLock()) << "a right code shows the panes at once";
    // Unlocking holds only until the next arming. There is no settle before the check, so the gate
    // has to react directly to the change.
    app->volunteer().setArmed(false);
    app->volunteer().setArmed(true); // Live again: locked again
    EXPECT_TRUE(view.gate()->showsLock());
}

TEST_F(SettingsWindowTest, FormControlsStoreAndReact)
{
    scene.defaults.set(kSettingsPaneKey, std::string("schedule"));
    SettingsView view(services());
    view.show();
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("lateToleranceUp")), Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("lateToleranceValue"))->text(), QStringLiteral("105 s"));
    // The label and the scheduler must agree after the single click: "105 s" on screen and 105.0
    // in the core. A control that stored its value only on closing would fail here.
    EXPECT_EQ(app->scheduler().core().lateTolerance, 105.0) << "before the window closes";

    view.page().select(SettingsPane::shortcuts);
    settle();
    // Registrations are counted from here, so exactly one more shows that changing the stop key
    // registers the hot keys again, and does so once.
    const int before = scene.hotKeys->registrations;
    choose(named<QComboBox>(view, QStringLiteral("stopKey")), 2); // Off
    EXPECT_EQ(scene.defaults.stringValue("hotKeyStopAll"), "");
    EXPECT_EQ(scene.hotKeys->registrations, before + 1);
    named<QCheckBox>(view, QStringLiteral("boardKeysOn"))->click();
    EXPECT_TRUE(named<QComboBox>(view, QStringLiteral("boardModifiers")));
    shot(view, QStringLiteral("shortcuts-board-keys"));

    view.page().select(SettingsPane::voices);
    settle();
    // named returns null for a hidden or missing widget, so this passes whether the fields are
    // absent or only hidden while the built-in engine is chosen.
    EXPECT_FALSE(named<QWidget>(view, QStringLiteral("externalFields")));
    choose(named<QComboBox>(view, QStringLiteral("ttsEngine")), 1);
    settle();
    EXPECT_TRUE(named<QWidget>(view, QStringLiteral("externalFields")));
    // Choosing the external engine also stores the default command template, so the fields don't
    // start out without a command.
    EXPECT_EQ(scene.defaults.stringValue("externalTTSTemplate"), ExternalTTS::kDefaultTemplate);
    shot(view, QStringLiteral("voices-external"));
}

// In the main window's Settings page: General says so when start-up found that idle sleep
// cannot be held off here, and Voices points to this system's own speech engine.
TEST_F(SettingsWindowTest, GeneralTellsWhenSleepCannotBePreventedAndVoicesNamesThisSystemsEngine)
{
    // Captured by reference in the page factory below, so a later change reaches the next page
    // that is made but not one already showing.
    std::optional<std::string> unavailable;
    PageRegistry pages;
    pages.add(SidebarItem::settings, [&](QWidget* parent) -> QWidget* {
        auto s = services();
        s.idleSleepPrevented = [] { return false; };
        s.idleSleepUnavailable = unavailable;
        return new SettingsView(s, parent);
    });
    RootPageModel root(scene.defaults, app->volunteer(), false);
    RootView window(RootView::Parts{root, pages, false, {}, &app->scheduler(), nullptr, {}});
    root.appear();
    // Gives the text of the sleep row on a new Settings page. Leaving for Schedule and coming back
    // runs the factory again with the current value of unavailable; a missing row gives "(no
    // row)", so the comparison fails readably instead of crashing.
    const auto awake = [&] {
        scene.defaults.set(kSettingsPaneKey, std::string("general"));
        root.choose(SidebarItem::schedule);
        root.choose(SidebarItem::settings); // the page made afresh
        window.show();
        settle();
        auto* state = named<QLabel>(window, QStringLiteral("keepAwakeState"));
        return state ? state->text().toStdString() : std::string("(no row)");
    };
    // Sleep isn't being held off at this moment, but no reason has been given why it couldn't be,
    // so the text promises it for later.
    EXPECT_EQ(awake(), "Idle sleep will be prevented");
    unavailable = "no login manager";
    EXPECT_EQ(awake(),
              "Idle sleep can't be prevented on this computer (no login manager): set its power settings so "
              "it never sleeps");
    for (const QSize size : {QSize(1300, 760), QSize(1600, 1000)}) {
        window.resize(size);
        shot(window, QStringLiteral("main-window-general-no-sleep-%1x%2").arg(size.width()).arg(size.height()));
    }

    scene.defaults.set(kSettingsPaneKey, std::string("voices"));
    settle();
    QStringList notes;
    // Gathers every visible label that begins this way, and exactly one is expected. A second note
    // for another system would fail the count even if the right one is there too.
    for (auto* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && label->text().startsWith(QStringLiteral("Uses the voices")))
            notes << label->text();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("espeak-ng"))) << notes[0].toStdString();
    EXPECT_FALSE(notes[0].contains(QStringLiteral("System Settings"))) << notes[0].toStdString();
    for (const QSize size : {QSize(1300, 760), QSize(1600, 1000)}) {
        window.resize(size);
        shot(window, QStringLiteral("main-window-voices-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(SettingsWindowTest, CodePINFeedbackAndLogPanes)
{
    scene.defaults.set(kSettingsPaneKey, std::string("volunteer"));
    SettingsView view(services());
    view.show();
    auto* code = named<QLineEdit>(view, QStringLiteral("volunteerCode"));
    // The field takes digits only and stops at four: the letter is dropped, 1, 2, 3 and 4 are
    // kept, and the 5 no longer fits.
    QTest::keyClicks(code, QStringLiteral("12a345"));
    EXPECT_EQ(code->text(), QStringLiteral("1234"));
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("volunteerSave")), Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("volunteerNote"))->text(), QStringLiteral("Saved."));
    // The typed code must not stay on screen once it is saved; the next line checks that it was
    // stored by verifying it.
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(app->volunteer().verify("1234"));
    EXPECT_TRUE(named<QPushButton>(view, QStringLiteral("volunteerRemove")));
    shot(view, QStringLiteral("volunteer-saved"));

    view.page().select(SettingsPane::emergency);
    settle();
    // The PIN is typed twice and the two entries agree, so this covers the accepted case only.
    QTest::keyClicks(named<QLineEdit>(view, QStringLiteral("newPIN")), QStringLiteral("2468"));
    QTest::keyClicks(named<QLineEdit>(view, QStringLiteral("againPIN")), QStringLiteral("2468"));
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("submitPIN")), Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("pinMessage"))->text(), QStringLiteral("Saved."));
    EXPECT_TRUE(app->emergencyPIN().isSet());
    shot(view, QStringLiteral("emergency-saved"));

    view.page().select(SettingsPane::feedback);
    settle();
    EXPECT_TRUE(named<QCheckBox>(view, QStringLiteral("feedbackGuard"))->isChecked()) << "on when nothing is stored";
    // The guard counts as on while nothing is stored, so the first click turns it off and writes
    // an explicit false.
    named<QCheckBox>(view, QStringLiteral("feedbackGuard"))->click();
    EXPECT_EQ(scene.defaults.boolValue("feedbackGuardEnabled"), false);

    view.page().select(SettingsPane::log);
    settle();
    auto* keep = named<QComboBox>(view, QStringLiteral("retention"));
    EXPECT_EQ(keep->currentText(), QStringLiteral("About a year"));
    // The fourth entry keeps the log forever, which is stored as 0 days. Code that reads this
    // value must take 0 as no limit, not as deleting everything.
    choose(keep, 3);
    EXPECT_EQ(scene.defaults.intValue("logRetentionDays"), 0) << "Forever";
}

TEST_F(SettingsWindowTest, MIDIPageLearns)
{
    midi.setEnabled(true);
    // The page is tested by itself, outside the settings window. MIDI is switched on first.
    MIDISettingsView page(midi, scene.clock);
    page.resize(640, 760);
    QTest::mouseClick(named<QPushButton>(page, QStringLiteral("learn-go")), Qt::LeftButton);
    settle();
    EXPECT_EQ(midi.learning(), MIDIAction::go);
    shot(page, QStringLiteral("midi-learning"));
    // Plays a note on channel 10, number 36, from a device called Pad, straight into the control.
    // As the page is learning GO, this message becomes its assignment.
    midi.dispatch({MIDIMessage::Kind::note, 10, 36}, "Pad");
    // The test drives the page's refresh by hand, so the result doesn't depend on a real timer.
    page.tick();
    settle();
    EXPECT_TRUE(page.light()->lit());
    EXPECT_EQ(named<QLabel>(page, QStringLiteral("midiHeard"))->text(), QStringLiteral("Note 36, channel 10 · Pad"));
    EXPECT_EQ(named<QLabel>(page, QStringLiteral("midiResult"))->text(),
              QStringLiteral("Note 36, channel 10 now does GO."));
    shot(page, QStringLiteral("midi-learned"));
    // The clock moves only here, so the light was lit at the instant of the note. After 300
    // milliseconds it must be out, but only once the next tick has looked at the time.
    scene.clock.advance(std::chrono::milliseconds(300));
    page.tick();
    EXPECT_FALSE(page.light()->lit());
}

// Runs zbarimg on a PNG; the decoded text.
std::optional<std::string> decodeQR(const QString& png)
{
    QProcess zbar;
    // The raw option prints the content without the symbol type in front, and -q leaves out the
    // statistics, so the output is just the link.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    // Empty if the program is missing, takes over 30 seconds or finds no code. The test compares
    // the result with the link, so it fails on a machine without zbarimg.
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return std::nullopt;
    // The program ends its output with a newline, which would break the exact comparison, so it is
    // trimmed.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString();
}

TEST_F(SettingsWindowTest, RemotePaneCountsARealPhoneAndPairs)
{
    scene.defaults.set(kSettingsPaneKey, std::string("remote"));
    // The footer has a page model of its own, separate from the view's. What the two have in
    // common is the controller and the store, so both must follow changes made there.
    RemotesFooter footer(new RemotePageModel({remote.get(), app->store(), scene.defaults, scene.clock}));
    EXPECT_TRUE(footer.isHidden());
    SettingsView view(services());
    view.show();
    shot(view, QStringLiteral("remote-off"));
    named<QCheckBox>(view, QStringLiteral("allowRemotes"))->click();
    // The listener isn't necessarily up when the click returns, so the test waits for it before
    // asking for its port.
    ASSERT_TRUE(control::test::waitUntil([&] { return remote->server() && remote->server()->isListening(); }));
    settle();

    // A paired phone connects through the listener on 127.0.0.1.
    control::test::Phone phone;
    const auto key = phone.key.publicKey();
    // The row must exist before the handshake, because the phone is recognised by looking its
    // public key up in the store.
    remoteModel->addPairedRemote("Anna's iPhone", key);
    control::test::PhoneClient client(phone);
    // The port is read from the running server rather than assumed.
    ASSERT_TRUE(client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(*remote->server()->port()))));
    ASSERT_TRUE(client.handshake(remote->hub()->identity().publicKey()));
    settle();
    auto* status = named<QLabel>(view, QStringLiteral("remoteStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("Listening · 1 connected"));
    EXPECT_FALSE(footer.isHidden());
    EXPECT_EQ(footer.text(), QStringLiteral("Remotes: 1 connected"));
    shot(view, QStringLiteral("remote-live"));

    named<QCheckBox>(view, QStringLiteral("relayEnabled"))->click();
    settle();
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("relayStatus"))->text(), QStringLiteral("Enter the relay's address."));
    // With the relay switched on but no address typed there is nothing to connect to, so the
    // button stays disabled until the address below is entered.
    EXPECT_FALSE(named<QPushButton>(view, QStringLiteral("relayConnect"))->isEnabled());
    QTest::keyClicks(named<QLineEdit>(view, QStringLiteral("relayAddress")), QStringLiteral("relay.example.org"));
    EXPECT_EQ(named<QLabel>(view, QStringLiteral("relayStatus"))->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(named<QPushButton>(view, QStringLiteral("relayConnect"))->isEnabled());
    shot(view, QStringLiteral("remote-relay"));

    auto relayText = [&] { return named<QLabel>(view, QStringLiteral("relayStatus"))->text(); };
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("relayConnect")), Qt::LeftButton);
    settle();
    EXPECT_EQ(relayText(), QStringLiteral("Connecting…"));
    // A callback in the slot shows that Connect really opened a socket. Calling it next plays a
    // failed name lookup, whose reason must appear in the status text.
    ASSERT_TRUE(relaySocket.failed);
    relaySocket.failed("Host not found (DNS)");
    settle();
    EXPECT_EQ(relayText(), QStringLiteral("Not connected (Host not found (DNS)); retrying"));
    // Connects again by hand instead of letting the retry delay pass, then reports success through
    // the slot.
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("relayConnect")), Qt::LeftButton);
    ASSERT_TRUE(relaySocket.opened);
    relaySocket.opened();
    settle();
    EXPECT_EQ(relayText(), QStringLiteral("Connected to relay.example.org"));

    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("pairPhone")), Qt::LeftButton);
    auto* section = view.findChild<RemoteSettingsSection*>();
    ASSERT_TRUE(section && section->pairingSheet());
    // The reference is good only while the sheet is open. After Escape below the sheet is gone, so
    // the pointer has to be asked for again.
    PairingSheet& sheet = *section->pairingSheet();
    settle();
    ASSERT_TRUE(remote->hub()->pendingCode());
    EXPECT_EQ(sheet.code()->text().toStdString(), cairnwire::PairingCode::formatted(*remote->hub()->pendingCode()));
    // The controller runs on the scene's clock, which hasn't moved since the code was made, so the
    // full five minutes are left and the text is exact.
    EXPECT_EQ(sheet.countdown()->text(), QStringLiteral("Code expires in 5:00"));
    EXPECT_TRUE(sheet.model().invite()->relayURL) << "an invite made while the relay link exists";
    QTest::mouseClick(sheet.copyButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.copyButton()->text(), QStringLiteral("Link Copied"));
    // A copy, so the link can still be compared after the clipboard and QR checks without asking
    // the sheet again.
    const std::string link = sheet.model().link();
    EXPECT_EQ(clipboard.text.toStdString(), link);
    sheet.resize(sheet.sizeHint());
    shot(sheet, QStringLiteral("pairing-sheet"));

    const QString png = shotFolder() + QStringLiteral("/pairing-qr.png");
    ASSERT_TRUE(qrImage(link).save(png));
    // The width must be a whole number of modules. A remainder would mean that some squares were
    // cut or scaled, which makes a code harder to scan.
    EXPECT_EQ(qrImage(link).width() % kQrModulePixels, 0);
    // The full round trip through a separate decoder: the PNG has to give back the same link,
    // character for character.
    EXPECT_EQ(decodeQR(png), link);

    QTest::keyClick(&sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(remote->hub()->pendingInvite()) << "Escape withdraws the invite";
    EXPECT_FALSE(section->pairingSheet());

    // Remove, after the confirmation: the phone is cut off, the removal recorded, the row gone.
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("removePhone")), Qt::LeftButton);
    // The click returns while the question is still open, so the dialog doesn't block and the test
    // can answer it itself.
    ASSERT_TRUE(section->removeDialog());
    EXPECT_EQ(section->removeDialog()->text(), QStringLiteral("Remove Anna's iPhone?"));
    // The confirming button is found by its destructive role, so the test doesn't depend on its
    // caption or position.
    for (auto* button : section->removeDialog()->buttons())
        if (section->removeDialog()->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    settle();
    // The server closes the connection only after a delay on the scene's executor. Time is moved
    // past it by hand; without this the phone would wait for a close that never comes.
    scene.executor.advance(RemoteServer::kCloseDelay);
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(app->store().context().fetch<PairedRemote>()->empty());
    EXPECT_EQ(scene.events("Remote removed: Anna's iPhone").size(), 1u);
    EXPECT_FALSE(named<QPushButton>(view, QStringLiteral("removePhone")));

    // Switching the remote off hides the footer and brings the off form back; an open pairing
    // sheet goes with the live form.
    QTest::mouseClick(named<QPushButton>(view, QStringLiteral("pairPhone")), Qt::LeftButton);
    // The sheet is open again on purpose, so that switching the remote off has something to take
    // away with the live form.
    ASSERT_TRUE(section->pairingSheet());
    named<QCheckBox>(view, QStringLiteral("allowRemotes"))->click();
    settle();
    EXPECT_FALSE(section->pairingSheet());
    EXPECT_TRUE(footer.isHidden());
    EXPECT_FALSE(named<QLabel>(view, QStringLiteral("remoteStatus")));
}

} // namespace
