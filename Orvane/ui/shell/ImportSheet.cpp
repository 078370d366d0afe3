/*
 * Shows an import model as a dialog with two pages, one for choosing and running the import and
 * one for its result. The model holds the state: the controls write the user's choices into it,
 * its changed signal calls refresh(), and refresh() sets the widgets from it again. updating_
 * breaks the circle, since setting a widget from code sends the same signals as a user's click.
 * The helpers at the top turn the model's instants and the locale's date pattern into what the
 * date edit takes. Closing by Cancel or Escape goes through reject(), which during an import asks
 * the model to stop and leaves the sheet open.
 */
#include "Orvane/ui/shell/ImportSheet.h"

#include "Orvane/app/ImportSheetModel.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace orvane {

namespace {

QLabel* secondary(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    return l;
}

// Gives a null QDate when the calendar has no day for the instant; QDateEdit ignores that and
// keeps the date it shows.
QDate dateOf(TimePoint t, const Calendar& calendar)
{
    const auto day = calendar.dayOf(t);
    return day ? QDate(day->year, day->month, day->day) : QDate();
}

// The date edit's format from the locale's pattern for the skeleton, so that it reads as the
// dates in the sheet's lines do: ICU's pattern letters turned into Qt's.
QString dateEditFormat(const Calendar& calendar, std::string_view skeleton)
{
    const QString icu = QString::fromStdString(calendar.skeletonPattern(skeleton));
    QString out;
    for (qsizetype i = 0; i < icu.size();) {
        const QChar c = icu[i];
        if (c == u'\'') { // a quoted literal reads the same in both
            const qsizetype end = icu.indexOf(u'\'', i + 1);
            // Copies the quotes along with the text, so letters inside them are not read as
            // fields. If the closing quote is missing, the rest of the pattern is copied and the
            // loop ends.
            const qsizetype stop = end < 0 ? icu.size() : end + 1;
            out += icu.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype n = 1;
        while (i + n < icu.size() && icu[i + n] == c)
            ++n;
        if (c == u'y')
            out += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == u'M' || c == u'L')
            out += QString(std::min<qsizetype>(n, 4), u'M');
        else if (c == u'd')
            out += QString(std::min<qsizetype>(n, 2), u'd');
        else if (c == u'E' || c == u'c')
            out += n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        else if (!c.isLetter()) // other fields (era, week) the edit leaves out
            out += QString(n, c);
        i += n;
    }
    // An empty result would leave the edit with no fields to show, so the ISO order stands in.
    return out.isEmpty() ? QStringLiteral("yyyy-MM-dd") : out;
}

} // namespace

ImportSheet::ImportSheet(ImportSheetModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QString::fromStdString(model.title()));
    setFixedSize(560, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(QString::fromStdString(model.title()), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    layout->addWidget(title);
    counts_ = secondary(QString::fromStdString(model.countsLine()), this);
    layout->addWidget(counts_);
    // A show that was imported before: its sequences and schedules would come in a second time.
    note_ = secondary(QString(), this);
    note_->setObjectName(QStringLiteral("repeatNote"));
    // Replaces the grey that secondary() set, as a widget holds one style sheet at a time.
    note_->setStyleSheet(QStringLiteral("color: rgb(255,173,61);"));
    // Added to the outer layout rather than to a page, so the note can stay in view when the
    // result replaces the choices.
    layout->addWidget(note_);

    choosing_ = new QWidget(this);
    auto* choose = new QVBoxLayout(choosing_);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(10);
    cues_ = new QCheckBox(QStringLiteral("Schedules"), choosing_);
    choose->addWidget(cues_);
    dateRows_ = new QWidget(choosing_);
    auto* form = new QFormLayout(dateRows_);
    form->setContentsMargins(20, 0, 0, 0);
    date_ = new QDateEdit(dateRows_);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(dateEditFormat(model_.calendar(), "yMMMEd")); // as "Moves dates" writes them
    form->addRow(QStringLiteral("First day of this event"), date_);
    shift_ = secondary(QString(), dateRows_);
    form->addRow(QStringLiteral("Moves dates"), shift_);
    form->addRow(secondary(QStringLiteral("Dates move in whole weeks so every schedule keeps its weekday. Schedules "
                                          "still in the past after moving are left out."),
                           dateRows_));
    choose->addWidget(dateRows_);
    board_ = new QCheckBox(QStringLiteral("Quick Board buttons"), choosing_);
    choose->addWidget(board_);
    profile_ = new QCheckBox(QStringLiteral("Sound settings (EQ, compressor, chime, gap, isolation)"), choosing_);
    choose->addWidget(profile_);
    choose->addWidget(secondary(QStringLiteral("Announcements already in the library (same audio) are matched, not "
                                               "duplicated. The PA device is never imported; choose it in Settings "
                                               "\u25B8 Speakers."),
                                choosing_));
    choose->addStretch(1);
    working_ = new QWidget(choosing_);
    auto* work = new QVBoxLayout(working_);
    work->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(working_);
    progress_->setTextVisible(false);
    work->addWidget(progress_);
    progressText_ = secondary(QString(), working_);
    work->addWidget(progressText_);
    choose->addWidget(working_);
    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), choosing_);
    import_ = new QPushButton(QStringLiteral("Import"), choosing_);
    import_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(import_);
    choose->addLayout(buttons);
    layout->addWidget(choosing_, 1);

    finished_ = new QWidget(this);
    auto* fin = new QVBoxLayout(finished_);
    fin->setContentsMargins(0, 0, 0, 0);
    result_ = new QLabel(finished_);
    result_->setWordWrap(true);
    fin->addWidget(result_);
    failures_ = secondary(QString(), finished_);
    failures_->setObjectName(QStringLiteral("failureNote"));
    fin->addWidget(failures_);
    fin->addStretch(1);
    auto* doneRow = new QHBoxLayout();
    doneRow->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Done"), finished_);
    doneRow->addWidget(done_);
    fin->addLayout(doneRow);
    layout->addWidget(finished_, 1);

    // This handler and the three after it pass on changes by the user only; while refresh() runs,
    // updating_ is set and they do nothing.
    connect(cues_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            model_.setImportCues(on);
    });
    connect(board_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            model_.setImportBoard(on);
    });
    connect(profile_, &QCheckBox::toggled, this, [this](bool on) {
        if (!updating_)
            model_.setImportProfile(on);
    });
    connect(date_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (updating_)
            return;
        const Calendar calendar = model_.calendar();
        // Noon of the chosen day: the shift counts whole days either way.
        if (auto at = calendar.instantOf(CalendarDay{d.year(), d.month(), d.day()}, 12, 0))
            model_.setTarget(*at);
    });
    connect(cancel_, &QPushButton::clicked, this, &ImportSheet::reject);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(import_, &QPushButton::clicked, this, [this] { model_.runImport(); });
    connect(&model_, &ImportSheetModel::changed, this, &ImportSheet::refresh);
    // The signal is connected first so that changes made by propose() are followed; the refresh()
    // after it fills the sheet even if no signal came.
    model_.propose();
    refresh();
}

// Cancel and Escape both arrive here. While the model is working the dialog must not close, so
// this only asks for a stop; once working() is false, the next call closes it. Done goes to
// accept() and does not pass through here.
void ImportSheet::reject()
{
    if (model_.working()) {
        model_.cancel();
        return;
    }
    QDialog::reject();
}

void ImportSheet::refresh()
{
    // Without this flag setChecked() and setDate() would write their values back through the
    // handlers, and the model's exact target would be replaced by noon of the same day. It is
    // cleared on the last line, so an early return added in between would leave the controls dead.
    updating_ = true;
    const auto& o = model_.options();
    cues_->setChecked(o.importCues);
    board_->setChecked(o.importBoard);
    profile_->setChecked(o.importProfile);
    profile_->setEnabled(model_.canImportProfile());
    dateRows_->setVisible(model_.showsDateRows());
    date_->setDate(dateOf(model_.target(), model_.calendar()));
    shift_->setText(QString::fromStdString(model_.shiftSummary()));
    const bool working = model_.working();
    import_->setText(working ? QStringLiteral("Importing\u2026") : QStringLiteral("Import"));
    import_->setEnabled(!working);
    // profile_ is left out of this loop because it has a condition of its own, canImportProfile();
    // enabling it here would undo that. It is only switched off below while working.
    for (QWidget* w : {static_cast<QWidget*>(cues_), static_cast<QWidget*>(dateRows_), static_cast<QWidget*>(board_)})
        w->setEnabled(!working);
    if (working)
        profile_->setEnabled(false);
    // Once a stop has been asked for, the button goes grey until the model is no longer
    // cancelling.
    cancel_->setEnabled(!model_.cancelling());
    working_->setVisible(working);
    if (working) {
        // With 40 in total and 10 done the bar stands at a quarter. A total of 0 makes the range 0
        // to 0, which Qt shows as a busy bar without a value.
        progress_->setRange(0, static_cast<int>(model_.progress().total));
        progress_->setValue(static_cast<int>(model_.progress().done));
        progressText_->setText(QString::fromStdString(model_.progressText()));
    }
    const bool done = model_.result().has_value();
    const std::string repeat = model_.repeatNote();
    note_->setText(QString::fromStdString(repeat));
    note_->setVisible(!repeat.empty());
    const std::string failures = model_.failureNote();
    failures_->setText(QString::fromStdString(failures));
    failures_->setVisible(!failures.empty());
    // The two pages are shown in turn, and a hidden one gives up its room in the layout. The
    // presence of a result decides, not the end of working().
    choosing_->setVisible(!done);
    finished_->setVisible(done);
    if (done) {
        const bool warn = model_.resultSymbol() == "exclamationmark.triangle";
        result_->setText(
            symbolRichText(warn ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle"),
                           warn ? systemOrange() : palette().color(QPalette::WindowText),
                           QString::fromStdString(model_.result()->text()).toHtmlEscaped()));
        // Import was the default button and is now hidden with its page. Done takes over, so
        // Return closes the sheet.
        done_->setDefault(true);
        done_->setFocus();
    }
    updating_ = false;
}

} // namespace orvane
