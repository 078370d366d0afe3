#pragma once
// The Volunteer Mode pane's code row without widgets: the field keeps only number characters,
// at most four; Save asks the lock to take the code, Remove takes the stored code away; the
// outcome line stays until the next Save or Remove. Main thread.

#include <QObject>
#include <QString>

#include <optional>

namespace orvane {

class VolunteerLock;

class VolunteerCodeModel : public QObject {
    Q_OBJECT

public:
    explicit VolunteerCodeModel(VolunteerLock& lock, QObject* parent = nullptr);

    VolunteerLock& lock() { return lock_; }
    // "Change code" while a code is set, else "Set code".
    QString rowLabel() const;
    const QString& newCode() const { return newCode_; }
    // The typed text filtered: number characters only, the first four. Returns what the field shows.
    QString edit(const QString& typed);
    bool canSave() const { return newCode_.size() == 4; }
    bool canRemove() const;
    void save();
    void remove();
    const std::optional<QString>& note() const { return note_; }

signals:
    void changed();

private:
    VolunteerLock& lock_;
    QString newCode_;
    std::optional<QString> note_;
};

} // namespace orvane
