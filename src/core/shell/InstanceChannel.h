#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running window per user and documents folder: a later start hands its photo files to the
// running program through a local socket instead of opening a second window over the same
// history.
//
// The socket lives in the user's private runtime folder (platform::privateRuntimeDirectory: mode
// 0700, so no other user can listen on it or write to it; without one, nothing is handed over and
// each start opens its own window) and its name follows the documents folder, so separate
// VELLUMO_HOME folders (tests, portable use) each have their own. Both ends check that the other
// runs as the same user (SO_PEERCRED). What a peer sends is only ever a list of paths: each is
// kept only when it names an existing, readable file.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The first line of a hand-over, and the answer that says the paths were taken.
    static constexpr const char* kGreeting = "vellumo-open 1";
    static constexpr const char* kAnswer = "ok";
    // Limits on what one peer may send.
    static constexpr int kMaximumPaths = 4096;
    static constexpr qint64 kMaximumBytes = 4 * 1024 * 1024;
    // Connections served at once; a further one closes the oldest, so that a flood can neither use
    // up the window's file descriptors nor keep a real hand-over out.
    static constexpr int kMaximumConnections = 16;

    // The socket for documentsFolder: a path in this user's private runtime folder; empty (logged)
    // when there is no such folder.
    static QString serverName(const QString& documentsFolder);
    // The socket for the program's current documents folder.
    static QString serverName();

    // Hands paths (an empty list just raises the window) to the program listening on
    // serverName. True once it answered that it took them; false when none listens (or it did
    // not answer within timeoutMs). Blocks: call it before this program's event loop runs.
    static bool handOver(const QString& serverName, const QStringList& paths, int timeoutMs = 3000);

    explicit InstanceChannel(const QString& serverName, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening. A socket file left by a program that ended without removing it (a
    // crash) is replaced; a live one is not; anything else at the name is moved aside. Should the
    // socket be closed later (Qt closes it when an accept fails), it is made again. False when a live program answers on the name or
    // the socket cannot be made. (Two starts in the same instant may both listen; the later
    // one then takes the later hand-overs.)
    bool listen();
    QString errorString() const { return m_error; }

    // The paths as a peer sent them, kept only when each is an absolute path of an existing
    // readable file; the rest are dropped with a log line.
    static QStringList acceptedPaths(const QStringList& sent);

signals:
    // A later start handed these files over (possibly none: then it only asked to be shown).
    void filesReceived(const QStringList& paths);

private:
    void takeConnection();
    void readFrom(QLocalSocket* socket);
    void moveObstacleAside();
    void keepListening();

    QString m_name;
    QString m_error;
    QLocalServer* m_server = nullptr;
    QTimer* m_watch = nullptr;
    QList<QLocalSocket*> m_open;  // oldest first
};
