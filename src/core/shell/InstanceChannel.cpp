#include "core/shell/InstanceChannel.h"

#include "core/platform/Logging.h"
#include "core/platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

// How long a connected peer may take to send its list before it is dropped.
constexpr int kPeerTimeoutMs = 5000;

}  // namespace

QString InstanceChannel::serverName(const QString& documentsFolder)
{
    // The folder's canonical form, so that two spellings of one folder meet; a folder not yet
    // made is taken as written.
    QString folder = QFileInfo(documentsFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(documentsFolder).absolutePath());
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder: the temporary folder, with the user's number in the name.
    if (base.isEmpty())
        return QDir(QDir::tempPath()).filePath(QStringLiteral("vellumo-%1-%2").arg(getuid()).arg(QString::fromLatin1(digest)));
    return QDir(base).filePath(QStringLiteral("vellumo-%1").arg(QString::fromLatin1(digest)));
}

QString InstanceChannel::serverName()
{
    return serverName(platform::documentsDirectory());
}

bool InstanceChannel::handOver(const QString& serverName, const QStringList& paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = QByteArray(kGreeting) + '\n';
    for (const QString& path : paths) {
        // One path a line: a name with a line break cannot be handed over (it opens nowhere).
        if (!path.contains('\n'))
            message += path.toUtf8() + '\n';
    }
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == kAnswer;
}

InstanceChannel::InstanceChannel(const QString& serverName, QObject* parent) : QObject(parent), m_name(serverName) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen()
{
    if (m_server)
        return true;
    // Qt makes a private socket in a folder of its own and renames it into place, over whatever
    // file is there: so the question whether the name is in use is asked here. A program that
    // answers keeps its name; a file nobody answers on is what a crash left behind.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(1000)) {
            m_error = QStringLiteral("another window listens on %1").arg(m_name);
            return false;
        }
    }
    QLocalServer::removeServer(m_name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::takeConnection);
    m_server = server;
    return true;
}

QStringList InstanceChannel::acceptedPaths(const QStringList& sent)
{
    QStringList accepted;
    for (const QString& path : sent) {
        const QFileInfo file(path);
        if (file.isAbsolute() && file.isFile() && file.isReadable())
            accepted << QDir::cleanPath(file.absoluteFilePath());
        else
            qCInfo(lcShell) << "a handed-over path is not a readable file:" << path;
    }
    return accepted;
}

void InstanceChannel::takeConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that connects and says nothing is not kept for ever.
        QTimer* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(kPeerTimeoutMs);
        readFrom(socket);
    }
}

void InstanceChannel::readFrom(QLocalSocket* socket)
{
    // The whole message first: the greeting, the paths, an empty line.
    const QByteArray buffered = socket->peek(kMaximumBytes + 1);
    if (buffered.size() > kMaximumBytes) {
        qCInfo(lcShell) << "a hand-over was too long; dropped";
        socket->abort();
        return;
    }
    if (!buffered.endsWith("\n\n"))
        return;
    const QList<QByteArray> lines = socket->readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kGreeting || lines.size() - 3 > kMaximumPaths) {
        qCInfo(lcShell) << "a hand-over did not follow the protocol; dropped";
        socket->abort();
        return;
    }
    QStringList sent;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            sent << QString::fromUtf8(lines[i]);
    }
    socket->write(QByteArray(kAnswer) + '\n');
    socket->flush();
    socket->disconnectFromServer();
    emit filesReceived(acceptedPaths(sent));
}
