#pragma once
// The cells the library's lists share: the column frames of the announcement and sequence
// lists, the capsule Badge ("hot"), the ChimeLabel (the short chime name with the orange warning
// of an emergency tone and its broadcast warning as help) and the sort header caption. Main
// thread.

#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/library/LibraryListing.h"

#include <QPushButton>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvane {

struct LibraryColumn {
    const char* caption;
    std::optional<LibrarySort> key; // none: not sortable
    ColumnFrame frame;
};
// The column frames, each wide enough for its title (the sorted one's with its arrow).
std::vector<LibraryColumn> announcementColumns(std::optional<LibrarySort> sorted = std::nullopt);
std::vector<LibraryColumn> sequenceColumns(std::optional<LibrarySort> sorted = std::nullopt);
// The columns at their ideal widths with the 16 points between them.
int idealWidth(const std::vector<LibraryColumn>& columns);

class Badge : public QWidget {
    Q_OBJECT
public:
    Badge(QString text, QColor color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QColor color_;
};

class ChimeLabel : public QWidget {
    Q_OBJECT
public:
    explicit ChimeLabel(const std::optional<ChimeChoice>& choice, QWidget* parent = nullptr);
    QString text() const;
    bool warns() const { return warns_; }

private:
    bool warns_ = false;
    ClippedText* name_ = nullptr;
};

// A column title that sorts: "TITLE" with an up or down arrow after it while it is the key;
// "Sort by title" as its help.
QPushButton* sortHeaderButton(const char* caption, bool current, bool ascending);

} // namespace orvane
