#pragma once
// The setup-code sheet without widgets: the field keeps at most four digits, a fourth digit or
// Return tries the code with the volunteer lock, a right code runs the presenter's action once
// and closes, a wrong one empties the field and says so until the next typed character.
// Cancel closes without unlocking. The code is never stored or shown. Main thread.

#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

class VolunteerLock;

class CodeEntryModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Enter the setup code";
    static constexpr const char* kPlaceholder = "4 digits";
    static constexpr const char* kWrong = "That's not the setup code.";

    CodeEntryModel(VolunteerLock& lock, std::function<void()> onUnlock, QObject* parent = nullptr);

    const QString& code() const { return code_; }
    bool wrong() const { return wrong_; }
    bool isClosed() const { return closed_; }
    // Closed after a right code.
    bool accepted() const { return accepted_; }

    // The field's text after the operator typed or pasted: only digits, at most four, tried at
    // once when there are four. Returns the text the field is to show.
    QString edit(const QString& typed);
    // Return: tries the code as it stands.
    void submit();
    // "Cancel" or Escape.
    void cancel();

signals:
    void changed();
    // The sheet closes (after a right code or Cancel).
    void closed();

private:
    void check();
    void close();

    VolunteerLock& lock_;
    std::function<void()> onUnlock_;
    QString code_;
    bool wrong_ = false;
    bool closed_ = false;
    bool accepted_ = false;
};

} // namespace orvane
