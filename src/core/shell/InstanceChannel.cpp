#include "core/shell/InstanceChannel.h"

#include "core/platform/Logging.h"
#include "core/platform/Paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a connected peer may take to send its list before it is dropped.
constexpr int kPeerTimeoutMs = 5000;
// How often the listening socket is looked after: Qt closes it (and removes its file) when an
// accept fails, as it does when the process runs out of file descriptors.
constexpr int kWatchIntervalMs = 2000;

// The user id of the process at the other end of a connected local socket; -1 when unknown.
qint64 peerUserId(qintptr descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return qint64(credentials.uid);
}

}  // namespace

QString InstanceChannel::serverName(const QString& documentsFolder)
{
    // The folder's canonical form, so that two spellings of one folder meet; a folder not yet
    // made is taken as written.
    QString folder = QFileInfo(documentsFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(documentsFolder).absolutePath());
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // Only in a folder no other user can enter: anywhere else, another user could listen on the
    // name first and be handed the photos.
    QString reason;
    const QString base = platform::privateRuntimeDirectory(&reason);
    if (base.isEmpty()) {
        qCWarning(lcShell).noquote() << "no private runtime folder for the hand-over socket:" << reason;
        return {};
    }
    return QDir(base).filePath(QStringLiteral("vellumo-%1").arg(QString::fromLatin1(digest)));
}

QString InstanceChannel::serverName()
{
    return serverName(platform::documentsDirectory());
}

bool InstanceChannel::handOver(const QString& serverName, const QStringList& paths, int timeoutMs)
{
    if (serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The paths go only to a program of this user's.
    if (const qint64 uid = peerUserId(socket.socketDescriptor()); uid != qint64(::geteuid())) {
        qCWarning(lcShell) << "the program listening on" << serverName << "runs as user" << uid << "; nothing handed over";
        socket.abort();
        return false;
    }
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
    if (m_name.isEmpty()) {
        QString reason;
        platform::privateRuntimeDirectory(&reason);
        m_error = QStringLiteral("no folder of this user's own for the socket (%1)").arg(reason);
        return false;
    }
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
    moveObstacleAside();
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
    if (!m_watch) {
        m_watch = new QTimer(this);
        connect(m_watch, &QTimer::timeout, this, &InstanceChannel::keepListening);
        m_watch->start(kWatchIntervalMs);
    }
    return true;
}

void InstanceChannel::moveObstacleAside()
{
    // Something that is no socket at the name (a folder, a file) would keep the window from
    // listening for good, and every later start would open a window of its own. The folder is
    // this user's alone, so whatever is there is the user's: it is moved aside, not deleted.
    struct stat info {};
    const QByteArray native = QFile::encodeName(m_name);
    if (::lstat(native.constData(), &info) != 0 || S_ISSOCK(info.st_mode))
        return;
    const QString aside = m_name + QStringLiteral(".moved-%1").arg(QDateTime::currentMSecsSinceEpoch());
    if (::rename(native.constData(), QFile::encodeName(aside).constData()) == 0)
        qCWarning(lcShell) << "something that was no socket sat at" << m_name << "; moved to" << aside;
}

void InstanceChannel::keepListening()
{
    if (!m_server || m_server->isListening())
        return;
    qCWarning(lcShell) << "the hand-over socket was closed (" << m_server->errorString() << "); listening again";
    m_server->deleteLater();
    m_server = nullptr;
    // A window that started meanwhile has the name now: this one keeps what it has.
    if (!listen())
        qCWarning(lcShell) << "listening again failed:" << m_error;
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
        // Only this user's programs (the folder already keeps others out).
        if (const qint64 uid = peerUserId(socket->socketDescriptor()); uid != qint64(::geteuid())) {
            qCWarning(lcShell) << "a connection from user" << uid << "was refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Never more than a few at once, so that a flood cannot use up the file descriptors. The
        // oldest goes first: a real hand-over sends its paths as soon as it connects and is done
        // long before, while connections that say nothing would otherwise hold every place.
        while (m_open.size() >= kMaximumConnections) {
            QLocalSocket* oldest = m_open.takeFirst();
            if (oldest) {
                oldest->abort();
                oldest->deleteLater();
            }
        }
        m_open.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_open.removeAll(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A peer that connects and says nothing is not kept for ever.
        QTimer* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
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
