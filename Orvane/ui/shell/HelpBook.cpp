/*
 * Keeps a small set of HTML pages in a map from page name to text and shows them in a text
 * browser. A link's href is itself a page name: a click comes back as a URL, its text goes to
 * showPage(), and pageHtml() looks it up. A name that is not in the map falls back to the index,
 * so a mistyped link still leads somewhere. A new page needs an entry in pages() and a link from a
 * page that readers can reach.
 */
#include "Orvane/ui/shell/HelpBook.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace orvane {

namespace {

// The map is built on the first call and lives until the program ends, so the returned reference
// and the text pointers stay valid. Each text is a raw string that ends at the first closing
// parenthesis followed directly by a double quote, so that pair must not occur inside a page.
// "Back" is a plain link to the index, not a step through a history.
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
<li><a href="coverage">Planning speaker coverage</a></li>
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
        {"quit", R"(<h1>Live, Standby and quitting</h1>
<p>Quitting while Live asks first: <b>Go to Standby and Quit</b> stops the schedule and puts the computer's
sound settings back before Orvane ends. Closing the window does not quit; the tray icon stays.</p>
<p><a href="index">Back</a></p>)"},
        {"coverage", R"(<h1>Planning speaker coverage</h1>
<p>The <b>Coverage</b> page maps a venue: its buildings and streets, the poles with their horn speakers, the
amplifier rack (head-end) and the wire runs, and colours the ground by how clearly announcements will be heard
over the crowd.</p>
<ul>
<li><b>New Venue Map…</b> asks for a place as <i>latitude, longitude</i> (for example 40.7128, -74.006) and
downloads its buildings and streets from OpenStreetMap. Without the internet the map is still made; use
<b>Refresh Map Data</b> in the inspector later.</li>
<li><b>Add</b> places a pole with one or two horns, the head-end, a wire run or a measurement. Click a pole to
step through its horns; drag a pole, the head-end or a run's corners to move them; drag a horn's arrow to aim
it. ← and → turn the selected horn 1°, with Shift 15°. <b>M</b> measures, <b>Return</b> finishes, <b>Esc</b>
steps back, <b>Delete</b> removes the selected horn, then the pole.</li>
<li>Colours: dark grey is lost under the crowd noise, yellow audible, light green clear, deep green strong, and red
too loud. <b>Settings</b> sets the crowd noise, the horns, the mounting height and the loss behind buildings.</li>
<li>Every change is one step of <b>Undo</b> (Ctrl+Z) and <b>Redo</b> (Ctrl+Shift+Z); Ctrl+D duplicates the
selected pole.</li>
</ul>
<p><a href="index">Back</a></p>)"},
    };
    return p;
}

} // namespace

QString HelpBook::pageHtml(const std::string& page)
{
    auto it = pages().find(page);
    // The fallback is not checked again, so the map must keep its "index" entry; without it the
    // next line would read past the end.
    if (it == pages().end())
        it = pages().find("index");
    return QString::fromUtf8(it->second);
}

// Qt::Window gives the book a window of its own even when it has a parent, which still deletes it.
HelpBook::HelpBook(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Orvane Help"));
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // Stops the browser from loading a link as a document. It only reports the click: a link to
    // "demo" arrives as the URL "demo" and is looked up as that page.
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
