#include "controller/app/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QThread>

#include "platform/namedmutex.h"
#include "platform/paths.h"

namespace quorix::app {

namespace {
constexpr const char* kInstanceName = "PREVINST:Quorix";
constexpr const char* kRaiseRequest = "raise\n";
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() {
    server_.close();
    lockFd_.reset();
}

bool SingleInstance::claim() {
    const std::string base = platform::runtimeDir() + "/" + platform::runtimeFileName("instance-", kInstanceName);
    socketPath_ = QString::fromStdString(base + ".sock");
    lockFd_.reset(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd_ && flock(lockFd_.get(), LOCK_EX | LOCK_NB) == 0) {
        QLocalServer::removeServer(socketPath_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketPath_);
        return true;
    }
    lockFd_.reset();
    // The first instance may still be starting: try for a few seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(200)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains("raise")) emit activationRequested();
            socket->disconnectFromServer();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

}  // namespace quorix::app
