#include "Orvane/ui/shell/HelpBook.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace orvane {

namespace {

const std::map<std::string, const char*>& pages()
{
    static const std::map<std::string, const char*> p{
        {"index", R"(<h1>Orvane Help</h1>
<p>Orvane plays the public-address announcements of an event: from the Quick Board, from the schedule,
and by hot key, MIDI or the phone remote.</p>
<ul>
<li><a href="transfer">Moving a show to another computer</a></li>
<li><a href="demo">The demo library</a></li>
<li><a href="quit">Live, Standby and quitting</a></li>
<li><a href="zones">Zones: announcements in different areas</a></li>
</ul>)"},
        {"transfer", R"(<h1>Moving a show to another computer</h1>
<p><b>File ▸ Export Schedule &amp; Library…</b> writes a folder with every announcement's audio, the
schedules, the Quick Board and the sound settings. Copy it to the other computer and choose
<b>File ▸ Import Schedule &amp; Library…</b>. Announcements already there are matched, not duplicated;
schedules move in whole weeks to the first day of the new event.</p><p><a href="index">Back</a></p>)"},
        {"demo", R"(<h1>The demo library</h1>
<p><b>Help ▸ Load Demo Library…</b> restarts Orvane on a sample festival, in a library of its own; your
library is not changed. <b>Help ▸ Leave Demo</b> brings your library back. <b>Help ▸ Add Sample Content
to My Library…</b> copies the samples into your library with their schedules switched off.</p>
<p>The demo can only be opened or left in Standby.</p><p><a href="index">Back</a></p>)"},
        {"zones", R"(<h1>Zones: announcements in different areas</h1>
<p>With <b>Several zones</b> on Settings ▸ Speakers, each zone is an area with its own amplifier: the stage, the
car park, the bar. A zone plays on a whole USB audio box, or on its left or right output, so one stereo box can
feed two amplifiers. Bluetooth, HDMI and this computer's own output can't be zones.</p>
<p>Schedules and Quick Board buttons play to all zones unless they choose some under <b>Plays in</b>. Each zone
can have its own level, EQ, compressor and chime on Settings ▸ Sound, and <b>Test</b> plays a quiet tone in that
zone only.</p>
<p>The wiring diagram and its guide say which output goes to which amplifier; <b>Copy Wiring Guide</b> puts the
guide on the clipboard for the crew. With zones on two or more boxes, the first zone's box keeps time for the
others: plug every box into this computer, a USB hub is fine.</p><p><a href="index">Back</a></p>)"},
        {"quit", R"(<h1>Live, Standby and quitting</h1>
<p>Quitting while Live asks first: <b>Go to Standby and Quit</b> stops the schedule and puts the computer's
sound settings back before Orvane ends. Closing the window does not quit; the tray icon stays.</p>
<p><a href="index">Back</a></p>)"},
    };
    return p;
}

} // namespace

QString HelpBook::pageHtml(const std::string& page)
{
    auto it = pages().find(page);
    if (it == pages().end())
        it = pages().find("index");
    return QString::fromUtf8(it->second);
}

HelpBook::HelpBook(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Orvane Help"));
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { showPage(url.toString().toStdString()); });
    showPage("index");
}

void HelpBook::showPage(const std::string& page)
{
    browser_->setHtml(pageHtml(page));
}

} // namespace orvane
