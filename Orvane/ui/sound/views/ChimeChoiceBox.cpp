/*
 * Fills a combo box with chimes and ties it to a binding. Each entry carries the raw text of its
 * chime as data, which is parsed on the way out and searched for on the way in.
 */
#include "Orvane/ui/sound/views/ChimeChoiceBox.h"

namespace orvane {

namespace {
const QString kDefaultTag = QStringLiteral("default");
}

ChimeChoiceBox::ChimeChoiceBox(Binding<std::optional<ChimeChoice>> selection, std::optional<QString> defaultLabel,
                               QWidget* parent)
    : QComboBox(parent), selection_(std::move(selection)), hasDefault_(defaultLabel.has_value())
{
    if (defaultLabel)
        addItem(*defaultLabel, kDefaultTag);
    addItem(QString::fromStdString(ChimeChoice::none().displayName()),
            QString::fromStdString(ChimeChoice::none().raw()));
    for (const auto chime : kAllBuiltInChimes) {
        const auto choice = ChimeChoice::builtIn(chime);
        // Emergency tones are not offered, though refresh still shows one that is already chosen.
        if (!choice.isEmergencyTone())
            addItem(QString::fromStdString(choice.displayName()), QString::fromStdString(choice.raw()));
    }
    // activated fires on the user's choice, not on setCurrentIndex, so refresh does not write the
    // selection back.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (filling_)
            return;
        const QString tag = itemData(index).toString();
        selection_.set(tag == kDefaultTag ? std::nullopt
                                          : std::optional<ChimeChoice>(ChimeChoice::parse(tag.toStdString())));
    });
    refresh();
}

void ChimeChoiceBox::setDefaultLabel(const QString& label)
{
    if (hasDefault_)
        setItemText(0, label);
}

void ChimeChoiceBox::refresh()
{
    filling_ = true;
    const auto chosen = selection_.get();
    // Without a choice, the default entry is shown if there is one, otherwise "none".
    QString tag = chosen ? QString::fromStdString(chosen->raw()) : (hasDefault_ ? kDefaultTag : QStringLiteral("none"));
    int index = findData(tag);
    // The added entry stays in the list, so a later refresh finds it by its tag instead of adding
    // it twice.
    if (index < 0 && chosen) { // a custom chime: shown as its own entry
        addItem(QString::fromStdString(chosen->displayName()), tag);
        index = count() - 1;
    }
    setCurrentIndex(index);
    filling_ = false;
}

} // namespace orvane
