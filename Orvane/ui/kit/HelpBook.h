#pragma once
// The help book: HTML pages built into the program (the resource folder help/), shown in a
// window of its own with links between them. One book is shared by the whole program: the menu
// and every view's help button open it at a page. Main thread.

#include <QWidget>

#include <string>

class QTextBrowser;

namespace orvane {

class HelpBook : public QWidget {
    Q_OBJECT

public:
    explicit HelpBook(QWidget* parent = nullptr);
    // The book the help buttons open; made on first use.
    static HelpBook& shared();

    // Shows the page ("index", "pre-show", "hardware", "first-run", "demo", ...); an unknown
    // page shows the index.
    void showPage(const std::string& page);
    // Shows the page and brings the window forward.
    void open(const std::string& page);
    static QString pageHtml(const std::string& page);
    // The page shown now.
    const std::string& page() const { return page_; }
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
    std::string page_;
};

} // namespace orvane
