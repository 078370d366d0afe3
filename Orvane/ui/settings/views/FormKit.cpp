/*
 * Builds the form's widgets and appends each to the layout it is given, so the order of calls is
 * the order on screen. Widgets are created without a parent and get their owner through that
 * layout, which must therefore end up installed on a widget. The returned pointers are for later
 * updates, not for deletion.
 */
#include "Orvane/ui/settings/views/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane::form {

QVBoxLayout* section(QVBoxLayout* form, const QString& title)
{
    auto* header = new QLabel(title);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setStyleSheet(QStringLiteral("color: #a9adb3; font-weight: 600; margin-top: 6px;"));
    form->addWidget(header);
    auto* group = new QFrame;
    // The style rule selects by this name. QLabel derives from QFrame, so a bare QFrame rule would
    // also paint the background behind the labels inside the group.
    group->setObjectName(QStringLiteral("formSection"));
    group->setStyleSheet(QStringLiteral("QFrame#formSection { background: rgba(255,255,255,0.06); border-radius: "
                                        "8px; }"));
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(8);
    form->addWidget(group);
    return rows;
}

QLabel* caption(QVBoxLayout* into, const QString& text, bool orange)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = label->font();
    // Scales the label's own font, so a 10 point font gives 8.5.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    label->setStyleSheet(orange ? QStringLiteral("color: #ff9500;") : QStringLiteral("color: #a9adb3;"));
    into->addWidget(label);
    return label;
}

void row(QVBoxLayout* into, const QString& label, QWidget* content)
{
    auto* line = new QHBoxLayout;
    auto* name = new QLabel(label);
    line->addWidget(name);
    // The stretch takes up the spare width and pushes the content to the right edge.
    line->addStretch(1);
    line->addWidget(content);
    into->addLayout(line);
}

QLabel* valueRow(QVBoxLayout* into, const QString& label, const QString& value)
{
    auto* v = new QLabel(value);
    v->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    row(into, label, v);
    return v;
}

QCheckBox* toggle(QVBoxLayout* into, const QString& text, bool on, std::function<void(bool)> changed)
{
    auto* box = new QCheckBox(text);
    // Set before the connection is made, so showing the stored state does not call changed. A
    // later setChecked from code that alters the state does call it.
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [changed](bool v) { changed(v); });
    into->addWidget(box);
    return box;
}

QComboBox* pickerOf(QVBoxLayout* into, const QString& label, const std::vector<std::string>& labels,
                    std::optional<std::size_t> index, std::function<void(std::size_t)> chosen)
{
    auto* combo = new QComboBox;
    for (const auto& l : labels)
        combo->addItem(QString::fromStdString(l));
    // Index -1 shows no selection, which also undoes the first entry's automatic selection when
    // items are added.
    combo->setCurrentIndex(index ? int(*index) : -1);
    // The activated signal comes from the user's choice only, so setting the index from code never
    // calls chosen. It also comes when the current entry is picked again, so chosen can receive an
    // unchanged index.
    QObject::connect(combo, &QComboBox::activated, combo, [chosen](int i) {
        if (i >= 0)
            chosen(std::size_t(i));
    });
    row(into, label, combo);
    return combo;
}

} // namespace orvane::form
