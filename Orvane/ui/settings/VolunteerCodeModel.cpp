/*
 * Holds the half-typed code and the last outcome line, while the stored code stays with the lock,
 * which has the final word on what is accepted. The lock's own change signal is passed on as
 * changed, so a code set elsewhere also refreshes the row.
 */
#include "Orvane/ui/settings/VolunteerCodeModel.h"

#include "Orvane/app/VolunteerLock.h"

namespace orvane {

VolunteerCodeModel::VolunteerCodeModel(VolunteerLock& lock, QObject* parent) : QObject(parent), lock_(lock)
{
    connect(&lock_, &VolunteerLock::changed, this, &VolunteerCodeModel::changed);
}

QString VolunteerCodeModel::rowLabel() const
{
    return lock_.hasCode() ? QStringLiteral("Change code") : QStringLiteral("Set code");
}

QString VolunteerCodeModel::edit(const QString& typed)
{
    QString kept;
    // "12a345" keeps "1234".
    for (QChar c : typed)
        if (c.isNumber() && kept.size() < 4)
            kept += c;
    if (kept != newCode_) {
        newCode_ = kept;
        emit changed();
    }
    // Returned even when nothing changed: with "12" held, typing "12x" emits no signal, and the
    // field needs this text to drop the x.
    return newCode_;
}

bool VolunteerCodeModel::canRemove() const
{
    return lock_.hasCode();
}

void VolunteerCodeModel::save()
{
    const bool accepted = lock_.setCode(newCode_.toStdString());
    note_ = accepted ? QStringLiteral("Saved.") : QStringLiteral("Use exactly four digits.");
    // The field is emptied after a refusal too, so the next attempt starts from nothing.
    newCode_.clear();
    emit changed();
}

void VolunteerCodeModel::remove()
{
    lock_.clearCode();
    note_ = QStringLiteral("Volunteer mode off.");
    emit changed();
}

} // namespace orvane
