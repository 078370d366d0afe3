// The chime picker against a scripted chime source (custom chimes, import, preview) and a
// scripted file chooser, offscreen, with screenshots.

#include "KitTestSupport.h"

#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/ui/kit/ChimePicker.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace orvane {
namespace {

// Taken from the player itself, so a change of its wording does not have to be repeated here.
const char* const kPARefusal = AuditionPlayer::kSystemOutputIsPAText;

// The test sets the public fields to script the answers and reads them to see what the picker
// asked for. No timer ends a preview: it plays until stopPreview() is called or a test resets the
// field.
class FakeChimeSource : public ChimeSource {
public:
    std::vector<ChimeChoice> custom;
    ChimeChoice profile = ChimeChoice::builtIn(BuiltInChime::threeToneRising);
    bool zones = false;
    bool outputIsPA = false;
    std::optional<QUuid> playing;
    // Holds just the previews that really started; refused, soundless and stopping calls add
    // nothing.
    std::vector<ChimeChoice> previewed;
    // Counts calls of stopPreview(), including those made while nothing plays and those that
    // togglePreview() makes itself.
    int stops = 0;

    std::vector<ChimeChoice> customChimes() override { return custom; }
    // The file name alone decides the result and no file is opened. "long.wav" at the end or
    // "broken" anywhere in the path fails; "/tmp/sounds/Ding dong.wav" becomes "Chimes/Ding
    // dong.caf" and joins the custom list.
    std::expected<ChimeChoice, std::string> importChime(const QString& filePath) override
    {
        if (filePath.endsWith(QStringLiteral("long.wav")))
            return std::unexpected("That sound is 15 seconds long. A chime can be up to 12 seconds.");
        if (filePath.contains(QStringLiteral("broken")))
            return std::unexpected("Couldn't read " + QFileInfo(filePath).fileName().toStdString() + ".");
        const ChimeChoice chime =
            ChimeChoice::custom("Chimes/" + QFileInfo(filePath).completeBaseName().toStdString() + ".caf");
        custom.push_back(chime);
        return chime;
    }
    ChimeChoice profileChime() override { return profile; }
    bool hasZoneOutputs() override { return zones; }
    // The order of the checks matters. A chime without sound leaves a running preview alone. A
    // second press with the same id stops before the PA check, so a preview can be ended even when
    // the output has become the PA. A refused start has by then already stopped another picker's
    // preview.
    PreviewOutcome togglePreview(const QUuid& id, const ChimeChoice& chime) override
    {
        if (chime == ChimeChoice::none() || chime == ChimeChoice::custom("Chimes/gone.caf"))
            return {PreviewOutcome::Kind::noSound, {}};
        // Only the id is compared, so a press with a different chime from the same picker also
        // stops instead of switching.
        if (playing == id) {
            stopPreview();
            return {};
        }
        if (playing)
            stopPreview();
        if (outputIsPA)
            return {PreviewOutcome::Kind::refused, kPARefusal};
        previewed.push_back(chime);
        // The state is set before the signal, so a listener that asks playingID() sees the new
        // value.
        playing = id;
        emit playingChanged();
        return {};
    }
    std::optional<QUuid> playingID() override { return playing; }
    void stopPreview() override
    {
        ++stops;
        playing.reset();
        emit playingChanged();
    }
    bool systemOutputIsPA() override { return outputIsPA; }
    std::string systemOutputRefusal() override { return kPARefusal; }
};

// A file chooser the test completes when it wants.
struct ScriptedChooser {
    int opened = 0;
    // The picker's callback, kept until finish(). Opening the chooser again before that replaces
    // it, and the earlier request is then not answered.
    std::function<void(std::optional<QString>)> pending;
    // The returned function points back at this object, so the object must stay in place for as
    // long as the picker may open the chooser.
    ChimePicker::FileChooser chooser()
    {
        return [this](QWidget*, std::function<void(std::optional<QString>)> done) {
            ++opened;
            pending = std::move(done);
        };
    }
    void finish(std::optional<QString> path)
    {
        // The callback is moved out and the field cleared before the call, so a callback that
        // opens the chooser again does not lose its new request. Calling finish() with nothing
        // pending throws std::bad_function_call.
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(path));
    }
};

// The picker is declared last and so destroyed first, while the source, chooser and selection it
// refers to still exist. For the same reason a fixture must not be copied or moved after make().
struct PickerFixture {
    FakeChimeSource source;
    ScriptedChooser chooser;
    std::optional<ChimeChoice> selection;
    std::unique_ptr<ChimePicker> picker;

    // Tests set the source's fields and the starting selection before this call. A later change of
    // selection from outside reaches the picker through refresh().
    void make(bool allowsDefault, bool allowsEmergency, std::optional<QString> defaultLabel = std::nullopt)
    {
        ChimePicker::Options options;
        options.title = QStringLiteral("Chime");
        options.selection = Binding<std::optional<ChimeChoice>>::to(selection);
        options.allowsDefault = allowsDefault;
        options.allowsEmergency = allowsEmergency;
        options.defaultLabel = std::move(defaultLabel);
        options.chooseFile = chooser.chooser();
        picker = std::make_unique<ChimePicker>(&source, std::move(options));
        picker->resize(420, picker->sizeHint().height());
        // The widget has to be shown, because the warning test looks for a label that is really
        // visible.
        picker->show();
    }
    // Flattens the rows to one list for comparison: a header becomes "# " and its text, a divider
    // "---", and a choosable row its tag.
    QStringList tags() const
    {
        QStringList out;
        for (const auto& row : picker->rows())
            out << (row.header ? QStringLiteral("# ") + row.text : row.divider ? QStringLiteral("---") : row.tag);
        return out;
    }
    QString textOf(const QString& tag) const
    {
        for (const auto& row : picker->rows())
            if (row.tag == tag)
                return row.text;
        // An unknown tag gives an empty text, so a missing row fails a text comparison instead of
        // crashing.
        return {};
    }
    // Sends real mouse events, so a disabled button does not react, as it would not for the
    // operator.
    void clickPlay() { QTest::mouseClick(picker->playButton(), Qt::LeftButton); }
    QImage shot(const QString& name)
    {
        // The height is taken anew because a warning or an error may have appeared since make().
        picker->resize(420, picker->sizeHint().height());
        return kittest::saveShot(*picker, "ChimePicker", name);
    }
};

class ChimePickerWidget : public kittest::KitWidgetTest { };

TEST_F(ChimePickerWidget, RowsSectionsTagsAndTexts)
{
    PickerFixture f;
    f.make(false, false);
    // Without the emergency option the two attention tones are missing, and without custom chimes
    // the whole "Your sounds" section is, header included.
    EXPECT_EQ(f.tags(),
              QStringList({"none", "# Chimes", "builtin:twoTone", "builtin:threeToneRising", "builtin:singleBell",
                           "# Alert tones", "builtin:alertWhoop", "---", "add"}));
    EXPECT_EQ(f.textOf("none"), "No chime");
    EXPECT_EQ(f.textOf("builtin:threeToneRising"), "Three-tone rising");
    EXPECT_EQ(f.textOf("builtin:alertWhoop"), "Rising alert (whoop)");
    EXPECT_EQ(f.textOf("add"), QString::fromUtf8("Add Your Own Sound\u2026"));
    // Row 0 is "none", so index 1 is the "Chimes" header.
    EXPECT_FALSE(f.picker->comboBox()->model()->flags(f.picker->comboBox()->model()->index(1, 0)) &
                 Qt::ItemIsSelectable); // a section header cannot be chosen

    PickerFixture g;
    g.source.custom = {ChimeChoice::custom("Chimes/Bell tower.caf"), ChimeChoice::custom("Chimes/gong.caf")};
    g.make(true, true);
    EXPECT_EQ(
        g.tags(),
        QStringList({"default", "none", "# Chimes", "builtin:twoTone", "builtin:threeToneRising", "builtin:singleBell",
                     "# Alert tones", "builtin:alertWhoop", "builtin:attention3", "builtin:attention8", "# Your sounds",
                     "custom:Chimes/Bell tower.caf", "custom:Chimes/gong.caf", "---", "add"}));
    EXPECT_EQ(g.textOf("builtin:attention8"), "Emergency attention tone (8 s)");
    // The shown name is the file name without its folder and extension.
    EXPECT_EQ(g.textOf("custom:Chimes/Bell tower.caf"), "Bell tower");
}

TEST_F(ChimePickerWidget, DefaultRowTextAndChoosingIt)
{
    // A label given by the caller wins over both built-in texts, even with zones present.
    // Otherwise the zones decide the wording, and both wordings name the chime of the profile.
    const struct {
        bool zones;
        std::optional<QString> label;
        const char* text;
    } cases[] = {
        {true, std::nullopt, "Default (each zone's, else Three-tone rising chime)"},
        {false, std::nullopt, "Default chime (Three-tone rising chime)"},
        {true, QStringLiteral("Sequence's chime"), "Sequence's chime"},
    };
    for (const auto& c : cases) {
        PickerFixture f;
        f.source.zones = c.zones;
        f.make(true, false, c.label);
        EXPECT_EQ(f.textOf("default"), c.text);
    }

    PickerFixture f;
    f.selection = ChimeChoice::builtIn(BuiltInChime::twoTone);
    f.make(true, false);
    EXPECT_EQ(f.picker->shownTag(), "builtin:twoTone");
    // The keyboard on the closed pop-up chooses the next row, as the operator would.
    f.picker->comboBox()->setFocus();
    QTest::keyClick(f.picker->comboBox(), Qt::Key_Down);
    EXPECT_EQ(f.selection, ChimeChoice::builtIn(BuiltInChime::threeToneRising));
    f.picker->chooseTag("default");
    // The default row is stored as an absent value, and the effective chime is then looked up in
    // the profile.
    EXPECT_EQ(f.selection, std::nullopt);
    EXPECT_EQ(f.picker->shownTag(), "default");
    EXPECT_EQ(f.picker->effectiveChime(), f.source.profile);
    f.shot("default");

    PickerFixture noDefault;
    noDefault.make(false, false);
    EXPECT_EQ(noDefault.picker->shownTag(), ""); // nothing chosen yet
    noDefault.picker->chooseTag("none");
    EXPECT_EQ(noDefault.selection, ChimeChoice::none()); // stored, not absent
}

TEST_F(ChimePickerWidget, EmergencyWarningAndSelectionsWithoutARow)
{
    PickerFixture f;
    f.make(true, true);
    EXPECT_FALSE(f.picker->warningShown());
    f.picker->chooseTag("builtin:attention3");
    EXPECT_TRUE(f.picker->warningShown());
    // Besides the flag, the text itself must stand in a visible label, so a warning that is set
    // but hidden fails here.
    const auto labels = f.picker->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == ChimePicker::emergencyWarningText();
    }));
    EXPECT_TRUE(ChimePicker::emergencyWarningText().endsWith("is against FCC rules."));
    f.shot("emergency-warning");

    // An emergency default warns only where no default row is offered.
    PickerFixture d;
    d.source.profile = ChimeChoice::builtIn(BuiltInChime::attention8);
    d.make(true, false);
    EXPECT_FALSE(d.picker->warningShown());
    PickerFixture n;
    n.source.profile = ChimeChoice::builtIn(BuiltInChime::attention8);
    // With no selection and no default row the profile's chime counts as the effective one, and it
    // is an emergency tone.
    n.make(false, false);
    EXPECT_TRUE(n.picker->warningShown());

    // Selections without a row stay in the binding; no row is shown as chosen.
    for (const ChimeChoice& orphan :
         {ChimeChoice::builtIn(BuiltInChime::attention8), ChimeChoice::custom("Chimes/gone.caf")}) {
        // The attention tone has no row because emergency tones are not offered here, and the
        // custom chime has none because the source lists no custom chimes. Building the rows must
        // not overwrite either selection.
        PickerFixture o;
        o.selection = orphan;
        o.make(true, false);
        EXPECT_EQ(o.picker->shownTag(), "") << orphan.raw();
        EXPECT_EQ(o.selection, orphan);
    }
}

TEST_F(ChimePickerWidget, AddingASoundKeepsTheShownRowUntilItIsImported)
{
    PickerFixture f;
    f.selection = ChimeChoice::builtIn(BuiltInChime::singleBell);
    f.make(true, false);
    EXPECT_FALSE(f.tags().contains("# Your sounds"));

    // The "add" row is an action and not a value: it opens the chooser, and the picker counts as
    // importing until the chooser answers.
    f.picker->chooseTag("add");
    EXPECT_EQ(f.chooser.opened, 1);
    EXPECT_TRUE(f.picker->importing());
    EXPECT_EQ(f.picker->shownTag(), "builtin:singleBell");
    EXPECT_FALSE(f.picker->playButton()->isEnabled());
    f.chooser.finish(std::nullopt); // cancelled: nothing changes, no message
    EXPECT_FALSE(f.picker->importing());
    EXPECT_EQ(f.selection, ChimeChoice::builtIn(BuiltInChime::singleBell));
    EXPECT_EQ(f.picker->error(), std::nullopt);
    EXPECT_TRUE(f.picker->playButton()->isEnabled());

    f.picker->chooseTag("add");
    f.chooser.finish(QStringLiteral("/tmp/sounds/long.wav"));
    EXPECT_EQ(f.picker->error(), "That sound is 15 seconds long. A chime can be up to 12 seconds.");
    EXPECT_EQ(f.selection, ChimeChoice::builtIn(BuiltInChime::singleBell));
    EXPECT_EQ(f.picker->shownTag(), "builtin:singleBell");
    f.shot("import-too-long");

    f.picker->chooseTag("add");
    f.chooser.finish(QStringLiteral("/tmp/sounds/<b>broken<b>.wav")); // a file name is shown as it is
    // The new failure replaces the message of the previous one, and the angle brackets come
    // through unchanged.
    EXPECT_EQ(f.picker->error(), "Couldn't read <b>broken<b>.wav.");
    const auto labels = f.picker->findChildren<QLabel*>();
    // Qt guesses rich text from tags by default, so each label has to be set to plain text or the
    // file name would be drawn as markup.
    EXPECT_TRUE(std::all_of(labels.begin(), labels.end(), [](QLabel* l) { return l->textFormat() == Qt::PlainText; }));
    f.picker->chooseTag("add");
    f.chooser.finish(QStringLiteral("/tmp/sounds/Ding dong.wav"));
    // A successful import selects the new chime at once, clears the old error and makes the "Your
    // sounds" section appear.
    EXPECT_EQ(f.selection, ChimeChoice::custom("Chimes/Ding dong.caf"));
    EXPECT_EQ(f.picker->error(), std::nullopt);
    EXPECT_TRUE(f.tags().contains("# Your sounds"));
    EXPECT_EQ(f.picker->shownTag(), "custom:Chimes/Ding dong.caf");
    EXPECT_EQ(f.textOf("custom:Chimes/Ding dong.caf"), "Ding dong");
    f.shot("imported");
}

TEST_F(ChimePickerWidget, PreviewTogglesIsRefusedOnThePAAndStopsWhenTheSelectionChanges)
{
    PickerFixture f;
    f.selection = ChimeChoice::builtIn(BuiltInChime::twoTone);
    f.make(true, false);
    // The pointer is used through the whole test, so the picker must keep the same button object
    // when its rows or selection change.
    ChimePlayButton* play = f.picker->playButton();
    EXPECT_EQ(play->accessibleName(), "Play chime");
    f.clickPlay();
    EXPECT_EQ(f.source.playing, f.picker->previewID());
    EXPECT_EQ(play->symbolName(), "stop.fill");
    EXPECT_EQ(play->accessibleName(), "Stop chime");
    f.clickPlay(); // the second press stops it
    EXPECT_EQ(f.source.playing, std::nullopt);

    // A playing preview can be stopped even while the chooser is open.
    f.clickPlay();
    f.picker->chooseTag("add");
    // In the import test the button was disabled at this point; here a preview is running, and the
    // button has to stay usable to stop it.
    EXPECT_TRUE(play->isEnabled());
    f.chooser.finish(std::nullopt);

    // Changing the selection stops this picker's preview.
    f.picker->chooseTag("builtin:singleBell");
    EXPECT_EQ(f.source.playing, std::nullopt);
    // One stop came from the second press and one from the new selection. Cancelling the chooser
    // added none.
    EXPECT_EQ(f.source.stops, 2);
    // A change of the binding from elsewhere does too.
    f.clickPlay();
    f.selection = ChimeChoice::builtIn(BuiltInChime::alertWhoop);
    // The selection was changed behind the picker's back, so refresh() is what makes it notice and
    // stop the preview.
    f.picker->refresh();
    EXPECT_EQ(f.source.playing, std::nullopt);
    EXPECT_EQ(f.picker->shownTag(), "builtin:alertWhoop");

    // The system output is the PA: refused with the player's text, nothing plays.
    f.source.outputIsPA = true;
    f.clickPlay();
    EXPECT_EQ(f.source.playing, std::nullopt);
    EXPECT_EQ(f.picker->error(), QString::fromUtf8(kPARefusal));
    f.shot("preview-refused");
    f.picker->chooseTag("builtin:twoTone"); // a selection change keeps the error
    EXPECT_TRUE(f.picker->error().has_value());
    f.source.outputIsPA = false;
    f.clickPlay();
    EXPECT_EQ(f.picker->error(), std::nullopt); // the next successful preview clears it
    // The preview uses the row chosen while the error was still showing.
    EXPECT_EQ(f.source.previewed.back(), ChimeChoice::builtIn(BuiltInChime::twoTone));

    // No chime: the button is disabled; a chime without sound does nothing.
    f.picker->chooseTag("none");
    EXPECT_FALSE(play->isEnabled());
    f.selection = ChimeChoice::custom("Chimes/gone.caf");
    f.picker->refresh();
    // The source answers noSound for this chime, so the count must not move, and unlike a refusal
    // the answer leaves no error.
    const std::size_t previews = f.source.previewed.size();
    f.clickPlay();
    EXPECT_EQ(f.source.previewed.size(), previews);
    EXPECT_EQ(f.picker->error(), std::nullopt);
    f.shot("no-chime");
}

} // namespace
} // namespace orvane
