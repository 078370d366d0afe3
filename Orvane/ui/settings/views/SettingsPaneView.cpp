/*
 * Assembles one settings pane as a scroll area: a header row, then the output page or the form
 * that belongs to the pane. The constructor does this once, for the pane it is given. A form pane
 * also gets a SettingsReactions object, made before its form and held by the view. The width the
 * content needs is passed up through minimumSizeHint(), and the layouts above are told to ask
 * again when the content's own layout changes.
 */
#include "Orvane/ui/settings/views/SettingsPaneView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/LoginItem.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/SchedulerCore.h"
#include "Orvane/ui/settings/SettingsReactions.h"
#include "Orvane/ui/settings/VoiceTest.h"
#include "Orvane/ui/settings/views/MIDISettingsView.h"
#include "Orvane/ui/settings/views/PaneTile.h"
#include "Orvane/ui/settings/views/RemoteSettingsSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

QWidget* outputPagePlaceholder(SettingsPane pane, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("The %1 settings page goes here.")
                                 .arg(QString::fromUtf8(title(pane).data(), qsizetype(title(pane).size()))),
                             parent);
    label->setObjectName(QStringLiteral("outputSettingsPlaceholder"));
    label->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    return label;
}

SettingsPaneView::SettingsPaneView(SettingsServices services, SettingsPane pane, QWidget* parent)
    : QScrollArea(parent), services_(std::move(services)), pane_(pane)
{
    setObjectName(QStringLiteral("settingsPane-") + QString::fromUtf8(rawValue(pane).data()));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The bar is always present, so minimumSizeHint() can count its width whatever the height of
    // the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("paneBody"));
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(isOutputPane(pane) ? 16 : 8);
    header(form);

    if (isOutputPane(pane)) {
        form->addWidget(services_.makeOutputPage ? services_.makeOutputPage(pane, body)
                                                 : outputPagePlaceholder(pane, body));
    } else {
        // The targets refer to the application's scheduler core and to the application object
        // itself, not to copies, so the application has to outlive this view.
        reactions_ = std::make_unique<SettingsReactions>(
            services_.app.defaults(),
            SettingsReactions::Targets{&services_.app.scheduler().core(),
                                       [app = &services_.app] { app->registerHotKeys(); }});
        switch (pane) {
        case SettingsPane::general:
            general(form);
            break;
        case SettingsPane::schedule:
            schedule(form);
            break;
        case SettingsPane::remote:
            form->addWidget(new RemoteSettingsSection(services_, body));
            break;
        case SettingsPane::voices:
            voices(form);
            break;
        case SettingsPane::feedback:
            feedback(form);
            break;
        case SettingsPane::shortcuts:
            shortcuts(form);
            break;
        case SettingsPane::controllers:
            // Without MIDI in this run the pane shows its header alone.
            if (services_.midi)
                form->addWidget(new MIDISettingsView(*services_.midi, services_.app.clock(), body));
            break;
        case SettingsPane::volunteer:
            volunteer(form);
            break;
        case SettingsPane::emergency:
            emergency(form);
            break;
        case SettingsPane::log:
            log(form);
            break;
        // Output panes were dealt with above and do not reach this switch.
        default:
            break;
        }
    }
    // Takes up the spare height, so a short form stays at the top of a tall window.
    form->addStretch(1);
    // Comes last, once the body has its layout; the scroll area then owns the body, which had no
    // parent until now.
    setWidget(body);
}

SettingsPaneView::~SettingsPaneView() = default;

QSize SettingsPaneView::minimumSizeHint() const
{
    QSize hint = QScrollArea::minimumSizeHint();
    // Content that needs 400 beside a bar of 15 gives a width of 415, as NoFrame makes the frame
    // width 0. The height stays as the base class gives it.
    if (widget())
        hint.setWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
    return hint;
}

// QScrollArea installs itself as an event filter on its content in setWidget(), so the body's
// events arrive here with no further set-up.
bool SettingsPaneView::eventFilter(QObject* watched, QEvent* event)
{
    // The content's needs changed (a card shown or hidden): the layouts above ask again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void SettingsPaneView::header(QVBoxLayout* form)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* tile = new QLabel;
    tile->setPixmap(paneTile(pane_, 40, 10).pixmap(40, 40));
    row->addWidget(tile);
    auto* name = new QLabel(QString::fromUtf8(title(pane_).data(), qsizetype(title(pane_).size())));
    name->setObjectName(QStringLiteral("paneTitle"));
    QFont f = name->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    name->setFont(f);
    row->addWidget(name);
    row->addStretch(1);
    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("helpButton"));
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    const std::string anchor = helpAnchor(pane_);
    // The button is shown even when openHelp is empty; a click then does nothing.
    connect(help, &QToolButton::clicked, this, [this, anchor] {
        if (services_.openHelp)
            services_.openHelp(anchor);
    });
    row->addWidget(help);
    form->addLayout(row);
}

} // namespace orvane
