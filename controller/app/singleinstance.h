#pragma once
// One controller per user: the first start holds an exclusive lock on
// "PREVINST:Quorix" in the runtime directory and listens on a local socket
// beside it; a later start finds the lock taken, asks the first to come to
// the front through that socket, and ends.
#include <QLocalServer>
#include <QObject>

#include "platform/uniquefd.h"

namespace quorix::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; otherwise the first one has
    // been asked to come forward (when it could be reached) and this one
    // should end.
    bool claim();

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();

private:
    void onConnection();

    platform::UniqueFd lockFd_;
    QString socketPath_;
    QLocalServer server_;
};

}  // namespace quorix::app
