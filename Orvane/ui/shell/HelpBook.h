#pragma once
// The help book: HTML pages built into the program, shown in a window of their own with links
// between them. The views' help buttons open it at a page. Main thread.

#include <QWidget>

#include <string>

class QTextBrowser;

namespace orvane {

class HelpBook : public QWidget {
    Q_OBJECT

public:
    explicit HelpBook(QWidget* parent = nullptr);
    // Shows the page ("index", "demo", "transfer", "quit", "zones"); an unknown page shows the index.
    void showPage(const std::string& page);
    static QString pageHtml(const std::string& page);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace orvane
