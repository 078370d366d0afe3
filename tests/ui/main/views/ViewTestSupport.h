#pragma once
#include "ui/Screenshots.h"
// Shared by the operator views' offscreen tests: a PNG of a widget under
// <build>/screenshots/<folder>/, the dark window background, and answering the next modal
// message box, a clipboard that keeps what was copied.

#include "Orvane/ui/main/Clipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::viewtest {

inline void shot(QWidget& widget, const QString& folder, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    saveScreenshot(widget, folder, name);
}

// A clipboard that keeps the last text copied to it.
struct TextClipboard final : Clipboard {
    void setText(const QString& t) override { text = t; }
    QString text;
};

inline void darken(QWidget& widget)
{
    widget.setAutoFillBackground(true);
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, QColor(34, 34, 38));
    widget.setPalette(p);
}

// Clicks the button with that text in the next modal message box, once it is up.
inline void answerNextBox(const QString& button, QString* seenTitle = nullptr)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, button, seenTitle] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        if (seenTitle)
            *seenTitle = box->text().isEmpty() ? box->windowTitle() : box->text();
        for (auto* b : box->buttons())
            if (b->text() == button)
                b->click();
    });
    poll->start();
}

} // namespace orvane::viewtest
