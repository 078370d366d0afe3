#pragma once
// The main window's sidebar line "Remotes: N connected": shown while the remote is on and has
// a hub, taking no room otherwise. Main thread.

#include <QLabel>

namespace orvane {

class RemotePageModel;

class RemotesFooter : public QLabel {
    Q_OBJECT

public:
    // Takes the model.
    explicit RemotesFooter(RemotePageModel* model, QWidget* parent = nullptr);

private:
    void refresh();

    RemotePageModel* model_;
};

} // namespace orvane
