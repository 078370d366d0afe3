/*
 * Turns a page name into HTML from the program's resources and shows it in a text browser. Each
 * route, whether open(), a clicked link or the constructor, ends in showPage, which settles the
 * name, stores it in page_ and loads the text through readPage. Names that fail the check or have
 * no resource end at the index.
 */
#include "Orvane/ui/kit/HelpBook.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <cctype>
#include <optional>

namespace orvane {

namespace {

// A page name is a resource file's base name: letters, digits and '-' only.
bool isPageName(const std::string& page)
{
    if (page.empty())
        return false;
    // Without '.' and '/' a name can't lead out of the help folder. A link must therefore hold the
    // bare name: "pre-show" opens its page, "pre-show.html" falls back to the index. The cast is
    // needed because isalnum is undefined for negative char values.
    for (const char c : page)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    return true;
}

std::optional<QString> readPage(const std::string& page)
{
    if (!isPageName(page))
        return std::nullopt;
    QFile file(QStringLiteral(":/help/") + QString::fromStdString(page) + QStringLiteral(".html"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString HelpBook::pageHtml(const std::string& page)
{
    if (auto html = readPage(page))
        return *html;
    // The built-in heading is used when even the index can't be read.
    return readPage("index").value_or(QStringLiteral("<h1>Orvane Help</h1>"));
}

HelpBook& HelpBook::shared()
{
    // QPointer turns null when the window is deleted, so the next call makes a new book instead of
    // returning a dangling reference.
    static QPointer<HelpBook> book;
    if (!book)
        book = new HelpBook;
    return *book;
}

HelpBook::HelpBook(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Orvane Help"));
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // The browser must not follow links itself; the click goes to showPage, which keeps page_ in
    // step with what is shown.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { showPage(url.toString().toStdString()); });
    showPage("index");
}

void HelpBook::showPage(const std::string& page)
{
    page_ = readPage(page) ? page : std::string("index");
    browser_->setHtml(pageHtml(page_));
    browser_->scrollToAnchor(QString::fromStdString(page_));
}

void HelpBook::open(const std::string& page)
{
    showPage(page);
    show();
    raise();
    activateWindow();
}

} // namespace orvane
