/*
 * Builds the form for one announcement and keeps it in step with the store. The constructor lays
 * the widgets out once and ends with refresh(), which fetches the announcement again by its id and
 * fills the controls. The chime and gain handlers write through the model and then call refresh()
 * themselves. Title and notes take another path: they wait in the model's draft until they are
 * saved, put back, or handed over by the destructor. Playing on the PA and the file actions go
 * through services_, whose entries may be empty, and the preview goes through host_.
 */
#include "Orvane/ui/library/views/AnnouncementInspector.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/library/LibraryHost.h"
#include "Orvane/ui/library/RegenerateModel.h"
#include "Orvane/ui/library/SequenceEditing.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"
#include "Orvane/ui/library/views/RegenerateSection.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// An empty function gives a button that can be clicked and does nothing. The button is its own
// connection context, so the stored function goes when the button goes.
QPushButton* actionButton(const char* title, const char* help, std::function<void()> run)
{
    auto* button = inspectorButton(QString::fromUtf8(title), QString::fromUtf8(help));
    QObject::connect(button, &QPushButton::clicked, button, [run = std::move(run)] {
        if (run)
            run();
    });
    return button;
}

// Runs the service with the id, when there is one.
std::function<void()> withID(const std::function<void(const QUuid&)>& service, QUuid id)
{
    // An absent service has to come back as an empty function. A lambda wrapped around it would
    // pass the check in actionButton() and throw std::bad_function_call on the click. The lambda
    // holds copies of the service and the id, so it does not depend on this call's arguments.
    return service ? std::function<void()>([service, id] { service(id); }) : std::function<void()>();
}

} // namespace

// The store, the host and the services are kept as references and read long after construction, so
// all three must outlive the inspector.
AnnouncementInspector::AnnouncementInspector(LibraryStore& store, QUuid id, LibraryHost& host,
                                             const LibraryServices& services, std::function<void()> onDuplicate,
                                             QWidget* parent)
    : DraftInspector(parent), store_(store), id_(id), host_(host), services_(services), model_(store, id)
{
    // Has to come before the first use of fields(), which dereferences the pointer that
    // makeFields() fills.
    makeFields(model_.draft, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 9, 6, 9); // narrow sides: the column is narrow at the window's least size
    // Used below only to decide on the regenerate section. The handlers and refresh() fetch the
    // announcement again, since it may be deleted while the inspector is open.
    const auto announcement = store_.announcementWithID(id_);

    // The draft's buttons and caption.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* replace =
        actionButton("Replace Audio\u2026",
                     "Choose a different sound file for this announcement. Its title, notes, chime, schedules, Quick "
                     "Board button and sequences stay as they are.",
                     withID(services_.replaceAudio, id_));
    top->addWidget(fields().saveButton());
    top->addWidget(fields().cancelButton());
    top->addStretch(1);
    top->addWidget(replace);
    layout->addLayout(top);
    layout->addWidget(fields().caption());

    // The announcement's own values.
    auto* section = new QGroupBox(QStringLiteral("Announcement"));
    auto* form = new QFormLayout(section);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(QStringLiteral("Title"), fields().titleField());
    form->addRow(QStringLiteral("Notes"), fields().notesField());
    measurements_ = new QLabel;
    form->addRow(QStringLiteral("Length \u00B7 Loudness \u00B7 Peak"), measurements_);

    ChimePicker::Options chime;
    chime.title = QStringLiteral("Chime");
    chime.selection = {[this] { return model_.chime(); },
                       [this](const std::optional<ChimeChoice>& c) {
                           // The refresh after the write brings the emergency caption into line
                           // with the new choice.
                           model_.setChime(c);
                           refresh();
                       }};
    chime.allowsDefault = true;
    chime.allowsEmergency = true;
    chime.titleAbove = true; // the whole row for the choice, within the column's width
    // Without a chime source there is no picker and chime_ stays null, which refresh() checks for.
    if (services_.chimes) {
        chime_ = new ChimePicker(services_.chimes, std::move(chime));
        fitToChoices(*chime_->comboBox());
        form->addRow(chime_); // the picker shows its own title
    }
    emergency_ = captionLabel({}, true);
    form->addRow(emergency_);

    auto* gainRow = new QHBoxLayout;
    gain_ = new QLabel;
    gainDown_ = new QToolButton;
    gainDown_->setText(QStringLiteral("\u2212"));
    gainUp_ = new QToolButton;
    gainUp_->setText(QStringLiteral("+"));
    // Neither handler checks a limit: refresh() keeps the range by switching off the button that
    // has reached its end.
    connect(gainDown_, &QToolButton::clicked, this, [this] {
        model_.stepExtraGain(-1);
        refresh();
    });
    connect(gainUp_, &QToolButton::clicked, this, [this] {
        model_.stepExtraGain(1);
        refresh();
    });
    gainRow->addWidget(gain_, 1);
    gainRow->addWidget(gainDown_);
    gainRow->addWidget(gainUp_);
    form->addRow(gainRow);

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(0);
    // A button group is exclusive by default, so checking one kind unchecks the other. refresh()
    // relies on this and only ever checks the button that applies.
    auto* kinds = new QButtonGroup(this);
    speech_ = new QPushButton(QStringLiteral("Speech"));
    music_ = new QPushButton(QStringLiteral("Music"));
    speech_->setObjectName(QStringLiteral("kindSpeech"));
    music_->setObjectName(QStringLiteral("kindMusic"));
    for (auto* b : {speech_, music_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        styleLitWhenChecked(*b); // the chosen kind must read as chosen on the dark palette
        b->setToolTip(QStringLiteral("Music plays a little quieter than speech and with lighter compression, so an "
                                     "anthem keeps its swells"));
        kinds->addButton(b);
        kindRow->addWidget(b);
    }
    // Listens to clicked and not to toggled: setChecked() in refresh() emits only toggled, so
    // showing the stored kind never writes it back to the model.
    connect(music_, &QPushButton::clicked, this, [this] { model_.setMusic(true); });
    connect(speech_, &QPushButton::clicked, this, [this] { model_.setMusic(false); });
    form->addRow(QStringLiteral("Kind"), kindRow);
    usedBy_ = new QLabel;
    usedBy_->setStyleSheet(QStringLiteral("color: gray;"));
    form->addRow(QStringLiteral("Used by"), usedBy_);
    layout->addWidget(section);

    // The null test comes first because the factory is handed the dereferenced announcement. The
    // decision is made once, here; refresh() neither adds nor removes the section.
    if (announcement && announcement->sourceKindRaw == "generated" && services_.regenerate) {
        regenerate_ = new RegenerateSection(services_.regenerate(*announcement));
        layout->addWidget(regenerate_);
    }

    // Preview on this computer and audition on the PA.
    auto* play = new QHBoxLayout;
    preview_ = actionButton("Preview on this computer",
                            "Chime, gap and level exactly as the PA would play it, on this computer's speakers or "
                            "headphones",
                            [this] { togglePreview(); });
    audition_ = actionButton("Audition on PA\u2026", "", [this] {
        // Fetched at the click, so the question shows the present title, and no question opens for
        // an announcement that is gone. The PA plays only through the function handed to the
        // confirmation.
        const auto a = store_.announcementWithID(id_);
        if (!a)
            return;
        openConfirmation(this, qs("Play \"" + a->title + "\" on the PA now?"),
                         QStringLiteral("Everyone within earshot of the speakers will hear it."),
                         QStringLiteral("Play on PA"), false, withID(services_.playOnPA, id_));
    });
    audition_->setToolTip({});
    play->addWidget(preview_);
    play->addWidget(audition_);
    play->addStretch(1);
    layout->addLayout(play);
    if (services_.chimes) {
        // The playing id can change without this button, for instance when another preview takes
        // over, so its text and icon follow the source's signal.
        connect(services_.chimes, &ChimeSource::playingChanged, this, &AnnouncementInspector::refresh);
        // The system output's refusal shows only while it holds; other failures stay.
        connect(services_.chimes, &ChimeSource::systemOutputChanged, this, [this] {
            if (services_.chimes->refusalOutdated(error_->text()))
                showCaption(error_, {});
        });
    }

    auto* files = new QHBoxLayout;
    files->addWidget(actionButton("Duplicate",
                                  "A copy with its own sound, chime and notes; not scheduled and not on the Quick "
                                  "Board (Ctrl+D)",
                                  std::move(onDuplicate)));
    files->addWidget(actionButton("Show in Folder", "The original sound file in the library folder",
                                  withID(services_.showFile, id_)));
    files->addWidget(actionButton("Export Audio\u2026", "Save a copy of the sound, named after the title",
                                  withID(services_.exportAudio, id_)));
    files->addStretch(1);
    layout->addLayout(files);
    error_ = captionLabel({}, true);
    error_->setObjectName(QStringLiteral("error"));
    error_->hide();
    layout->addWidget(error_);
    layout->addStretch(1);

    // Comes last because refresh() uses the widgets without null checks, the chime picker
    // excepted.
    refresh();
}

AnnouncementInspector::~AnnouncementInspector()
{
    // The destructor's body runs before the members and the base's fields are destroyed, so the
    // draft can still be read and written here.
    model_.draft.leave();
}

// Once the announcement is gone this returns early and the controls keep their last values. The
// title and notes fields are left alone, so a refresh caused by another control does not disturb
// typing.
void AnnouncementInspector::refresh()
{
    const auto a = store_.announcementWithID(id_);
    if (!a)
        return;
    measurements_->setText(qs(measurementsText(*a)));
    if (chime_)
        chime_->refresh();
    const auto emergency = model_.emergencyCaption();
    showCaption(emergency_, emergency ? qs(*emergency) : QString());
    gain_->setText(qs(extraGainText(a->extraGainDB)));
    // The extra gain runs from -12 to 6. At 6 the plus button goes off and minus stays on; at -12
    // it is the other way round.
    gainDown_->setEnabled(a->extraGainDB > -12);
    gainUp_->setEnabled(a->extraGainDB < 6);
    (model_.isMusic() ? music_ : speech_)->setChecked(true);
    usedBy_->setText(qs(announcementUsedByText(*a, store_)));
    // An empty playing id compares unequal to any id, so silence reads as not previewing.
    const bool previewing = services_.chimes && services_.chimes->playingID() == id_;
    preview_->setText(previewing ? QStringLiteral("Stop preview") : QStringLiteral("Preview on this computer"));
    preview_->setIcon(style()->standardIcon(previewing ? QStyle::SP_MediaStop : QStyle::SP_MediaVolume));
    // A missing engineRunning function counts as an engine that is not running, and the audition
    // stays off.
    audition_->setEnabled(services_.engineRunning && services_.engineRunning());
}

void AnnouncementInspector::togglePreview()
{
    const auto a = store_.announcementWithID(id_);
    if (!a)
        return;
    // The returned text is a failure; no text means the request went through. refresh() does not
    // touch the error row, so the message survives the call below.
    if (const auto failure = host_.previewAnnouncement(a))
        showCaption(error_, qs(*failure)); // stays until the inspector is made anew, or it no longer holds
    refresh();
}

} // namespace orvane
