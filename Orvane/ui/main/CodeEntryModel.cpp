/*
 * Keeps at most four ASCII digits of the typed text and tries them against the lock. edit and
 * submit share check, and once closed_ is set, edit, submit and cancel change nothing more.
 */
#include "Orvane/ui/main/CodeEntryModel.h"

#include "Orvane/app/VolunteerLock.h"

namespace orvane {

CodeEntryModel::CodeEntryModel(VolunteerLock& lock, std::function<void()> onUnlock, QObject* parent)
    : QObject(parent), lock_(lock), onUnlock_(std::move(onUnlock))
{
}

QString CodeEntryModel::edit(const QString& typed)
{
    if (closed_)
        return code_;
    QString digits;
    for (QChar c : typed) {
        // Decimal digits 0 to 9 only: the lock's codes are ASCII digits.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 4)
            digits.append(c);
    }
    code_ = digits;
    wrong_ = false;
    if (code_.size() == 4)
        check();
    // After a right code this comes later than closed(), so a slot run directly by closed() must
    // not delete the model.
    emit changed();
    return code_;
}

void CodeEntryModel::submit()
{
    if (closed_)
        return;
    check();
    emit changed();
}

void CodeEntryModel::cancel()
{
    if (!closed_)
        close();
}

void CodeEntryModel::check()
{
    if (lock_.unlock(code_.toStdString())) {
        // Cleared and marked before the callback, which therefore already sees the final state.
        code_.clear();
        accepted_ = true;
        if (onUnlock_)
            onUnlock_();
        close();
        return;
    }
    wrong_ = true;
    code_.clear();
}

void CodeEntryModel::close()
{
    closed_ = true;
    emit closed();
}

} // namespace orvane
