/*
 * A label that shows the model's footer line and hides itself when there is none, refreshed on
 * each changed signal.
 */
#include "Orvane/ui/settings/views/RemotesFooter.h"

#include "Orvane/ui/settings/RemotePageModel.h"

namespace orvane {

RemotesFooter::RemotesFooter(RemotePageModel* model, QWidget* parent) : QLabel(parent), model_(model)
{
    // The label becomes the model's parent, so the model is deleted with it.
    model_->setParent(this);
    setObjectName(QStringLiteral("remotesFooter"));
    setContentsMargins(16, 0, 16, 6);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    setFont(f);
    setStyleSheet(QStringLiteral("color: #a9adb3;"));
    connect(model_, &RemotePageModel::changed, this, &RemotesFooter::refresh);
    refresh();
}

void RemotesFooter::refresh()
{
    const auto line = model_->footerLine();
    setVisible(line.has_value());
    setText(QString::fromStdString(line.value_or("")));
}

} // namespace orvane
