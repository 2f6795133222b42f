#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "core/shell/InstanceChannel.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <optional>
#include <utility>
#include <vector>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs work on a thread of its own (a client blocks on its socket) while this thread's event
// loop serves the channel; the work's answer.
template <typename Work>
auto onOtherThread(Work work)
{
    auto answer = std::async(std::launch::async, work);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                20000));
    return answer.get();
}

// What a peer gets back for raw bytes: the answer line, or nothing when it was dropped.
QByteArray sendRaw(const QString& name, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// A socket file that nobody listens on, as a crashed program leaves it.
void leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::copy(native.begin(), native.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

TEST(InstanceChannel, NamedPerDocumentsFolderInTheUsersOwnFolder)
{
    testsupport::TempHome home;
    QDir(home.path()).mkpath("other");
    const QString name = InstanceChannel::serverName(home.path());
    EXPECT_EQ(name, InstanceChannel::serverName(home.path() + "/./"));
    EXPECT_EQ(name, InstanceChannel::serverName());
    EXPECT_NE(name, InstanceChannel::serverName(home.filePath("other")));
    EXPECT_TRUE(QFileInfo(name).isAbsolute());
    const QFileInfo folder(QFileInfo(name).path());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    EXPECT_FALSE(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

// A crash leaves the socket file behind: the next start takes the name over. A live window
// keeps it: a second channel on the name is refused and the first still receives.
TEST(InstanceChannel, StaleSocketIsReplacedLiveOneIsKept)
{
    testsupport::TempHome home;
    const QString name = InstanceChannel::serverName(home.path());
    QFile photo(home.filePath("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    leaveStaleSocket(name);
    EXPECT_FALSE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo.fileName()}); }));
    {
        InstanceChannel first(name);
        ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
        InstanceChannel second(name);
        EXPECT_FALSE(second.listen());

        QSignalSpy received(&first, &InstanceChannel::filesReceived);
        EXPECT_TRUE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo.fileName()}); }));
        ASSERT_TRUE(received.size() == 1 || received.wait(5000));
        EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{photo.fileName()});
    }
    // The window closed: nobody takes a hand-over, and the next start listens again.
    EXPECT_FALSE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo.fileName()}); }));
    InstanceChannel again(name);
    EXPECT_TRUE(again.listen());
}

// A folder at the socket's name (in the user's own runtime folder) kept the window from listening
// for good, and every later start opened a window of its own: it is moved aside, whole.
TEST(InstanceChannel, SomethingElseAtTheNameIsMovedAside)
{
    testsupport::TempHome home;
    const QString name = InstanceChannel::serverName(home.path());
    ASSERT_TRUE(QDir().mkpath(name + "/inside"));
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    const QStringList aside =
        QDir(QFileInfo(name).path()).entryList({QFileInfo(name).fileName() + ".moved-*"}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo(QFileInfo(name).path() + "/" + aside.first() + "/inside").isDir());
    QFile photo(home.filePath("a.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    EXPECT_TRUE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo.fileName()}); }));
    QDir(QFileInfo(name).path() + "/" + aside.first()).removeRecursively();
}

// What a peer may send: only a greeting and paths; only existing files get through.
struct PeerCase
{
    const char* name;
    QByteArray message;  // FILE, DIR and HOME are replaced
    bool answered;
    QStringList received;  // FILE is replaced; ignored when not answered
};

class InstanceChannelPeerTest : public ::testing::TestWithParam<PeerCase>
{};

TEST_P(InstanceChannelPeerTest, KeepsOnlyExistingFiles)
{
    testsupport::TempHome home;
    const QString file = home.filePath("photo one.jpg");
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    QByteArray message = GetParam().message;
    message.replace("FILE", file.toUtf8()).replace("DIR", home.path().toUtf8()).replace("HOME", home.path().toUtf8());
    const QString name = InstanceChannel::serverName(home.path());
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &InstanceChannel::filesReceived);

    const QByteArray answer = onOtherThread([&] { return sendRaw(name, message); });
    QCoreApplication::processEvents();
    if (!GetParam().answered) {
        EXPECT_EQ(answer, QByteArray());
        EXPECT_EQ(received.size(), 0);
    } else {
        EXPECT_EQ(answer, QByteArray(InstanceChannel::kAnswer) + "\n");
        ASSERT_EQ(received.size(), 1);
        QStringList expected;
        for (QString path : GetParam().received)
            expected << path.replace("FILE", file);
        EXPECT_EQ(received.at(0).at(0).toStringList(), expected);
    }
    // Whatever came before, a proper hand-over still works.
    EXPECT_TRUE(onOtherThread([&] { return InstanceChannel::handOver(name, {file}); }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceChannelPeerTest,
    ::testing::Values(
        PeerCase{"FilesPassOthersAreDropped",
                 "vellumo-open 1\nFILE\nDIR\nHOME/missing.jpg\nphoto one.jpg\n/etc/../HOME/photo one.jpg\n\n", true,
                 {"FILE", "FILE"}},
        PeerCase{"NoPathsOnlyRaises", "vellumo-open 1\n\n", true, {}},
        PeerCase{"WrongGreeting", "open please\nFILE\n\n", false, {}},
        PeerCase{"TooManyPaths", "vellumo-open 1\n" + QByteArray("FILE\n").repeated(InstanceChannel::kMaximumPaths + 1) + "\n",
                 false, {}},
        PeerCase{"TooLong", "vellumo-open 1\n/" + QByteArray(InstanceChannel::kMaximumBytes, 'x') + "\n\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Other users and floods ---------------------------------------------------------------

// Points the temporary folder at a folder of the test's own, open to every user like /tmp (sticky),
// and the session's runtime folder nowhere, for the life of the object: the hand-over socket then
// lives in the fallback folder of the temporary folder.
class SharedTemporaryFolder
{
public:
    SharedTemporaryFolder()
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777);
        save("TMPDIR", m_dir.path().toUtf8());
        save("XDG_RUNTIME_DIR", {});
    }
    ~SharedTemporaryFolder()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    void save(const char* name, const QByteArray& value)
    {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// A second local user of this machine, made once (as root, with useradd); empty where the machine
// does not allow it (the tests that need one are skipped).
QString otherUser()
{
    static const QString name = [] {
        const QString user = QStringLiteral("vellumo-other");
        if (::geteuid() != 0 || !QFileInfo::exists("/usr/sbin/runuser"))
            return QString();
        if (!::getpwnam("vellumo-other"))
            QProcess::execute("/usr/sbin/useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user});
        return ::getpwnam("vellumo-other") ? user : QString();
    }();
    return name;
}

// A program run as the other user: python3 with a script.
std::unique_ptr<QProcess> runAsOtherUser(const char* script, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->start("/usr/sbin/runuser",
                   QStringList{"-u", otherUser(), "--", "/usr/bin/python3", "-c", QString::fromLatin1(script)} + arguments);
    return process;
}

// Listens on every path given (making its folder, open to all), answers every hand-over as our
// window does, and writes what it was sent to the record file. Prints "listening" once ready.
const char* const kListener = R"(
import os, selectors, socket, sys
record, paths = sys.argv[1], sys.argv[2:]
chosen = selectors.DefaultSelector()
for path in paths:
    if not os.path.isdir(os.path.dirname(path)):
        os.makedirs(os.path.dirname(path))
        os.chmod(os.path.dirname(path), 0o777)
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    os.chmod(path, 0o777)
    server.listen(8)
    chosen.register(server, selectors.EVENT_READ)
print("listening", flush=True)
while True:
    for key, _ in chosen.select():
        peer, _ = key.fileobj.accept()
        peer.settimeout(5)
        data = b""
        try:
            while not data.endswith(b"\n\n"):
                part = peer.recv(65536)
                if not part:
                    break
                data += part
            peer.sendall(b"ok\n")
        except OSError:
            pass
        with open(record, "ab") as out:
            out.write(data)
        peer.close()
)";

// Connects to the socket, hands a path over, prints what came back.
const char* const kClient = R"(
import socket, sys
peer = socket.socket(socket.AF_UNIX)
peer.settimeout(10)
peer.connect(sys.argv[1])
answer = b""
try:
    # A refusing window may close the connection before all of it is written: that is the refusal.
    peer.sendall(b"vellumo-open 1\n" + sys.argv[2].encode() + b"\n\n")
    while True:
        part = peer.recv(4096)
        if not part:
            break
        answer += part
except OSError:
    pass
print("answer:" + answer.decode(errors="replace"), flush=True)
)";

QString digestName(const QString& documents)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(documents).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QByteArray recorded(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Another user made the fallback runtime folder first (ours, vellumo-<uid>, and the toolkit's,
// runtime-<user>) and listens in it and beside it on every name a window of ours could use. No
// photo path reaches that user: the start finds no folder of its own, hands nothing over and says
// why; the window does not listen there.
TEST(InstanceChannel, AFolderAnotherUserMadeFirstIsNeverUsed)
{
    if (otherUser().isEmpty())
        GTEST_SKIP() << "needs a second local user (root with useradd and runuser)";
    testsupport::TempHome home;
    SharedTemporaryFolder shared;
    const QString photo = home.filePath("holiday.jpg");
    ASSERT_TRUE(testsupport::noiseImage(40, 30, 1).save(photo));
    const QString digest = digestName(home.path());
    const QString uid = QString::number(::geteuid());
    const QString record = shared.filePath("record");
    auto listener = runAsOtherUser(
        kListener, {record, shared.filePath(QStringLiteral("vellumo-%1/vellumo-%2").arg(uid, digest)),
                    shared.filePath(QStringLiteral("runtime-%1/vellumo-%2").arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name), digest)),
                    shared.filePath(QStringLiteral("runtime-%1/vellumo-%2").arg(uid, digest)),
                    shared.filePath(QStringLiteral("vellumo-%1-%2").arg(uid, digest))});
    ASSERT_TRUE(listener->waitForReadyRead(20000)) << listener->readAllStandardError().toStdString();

    testsupport::LogCapture log;
    const QString name = InstanceChannel::serverName(home.path());
    EXPECT_TRUE(name.isEmpty()) << name.toStdString();
    EXPECT_TRUE(log.contains("belongs to another user"));
    EXPECT_FALSE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo}); }));
    InstanceChannel channel(name);
    EXPECT_FALSE(channel.listen());
    EXPECT_TRUE(channel.errorString().contains("another user")) << channel.errorString().toStdString();
    listener->kill();
    listener->waitForFinished();
    EXPECT_EQ(recorded(record), QByteArray());
}

// Both ends ask the kernel who is at the other end (SO_PEERCRED): a window takes nothing from a
// program of another user that reached its socket, and a start hands nothing to a socket another
// user listens on.
TEST(InstanceChannel, NeitherEndTalksToAnotherUser)
{
    if (otherUser().isEmpty())
        GTEST_SKIP() << "needs a second local user (root with useradd and runuser)";
    testsupport::TempHome home;
    SharedTemporaryFolder shared;
    const QString photo = home.filePath("holiday.jpg");
    ASSERT_TRUE(testsupport::noiseImage(40, 30, 1).save(photo));

    // The window's socket, opened to everyone by hand (as a careless set-up might).
    const QString name = InstanceChannel::serverName(home.path());
    ASSERT_FALSE(name.isEmpty());
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    QSignalSpy received(&channel, &InstanceChannel::filesReceived);
    ::chmod(QFile::encodeName(QFileInfo(name).path()).constData(), 0711);
    ::chmod(QFile::encodeName(name).constData(), 0777);
    auto client = runAsOtherUser(kClient, {name, photo});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() == QProcess::NotRunning; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(QString::fromUtf8(client->readAllStandardOutput()).trimmed(), "answer:")
        << client->readAllStandardError().toStdString();
    EXPECT_EQ(received.size(), 0);
    // This user's own hand-over still arrives.
    EXPECT_TRUE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo}); }));

    // Another user's listener, named directly.
    const QString record = shared.filePath("record");
    const QString theirs = shared.filePath("theirs/socket");
    auto listener = runAsOtherUser(kListener, {record, theirs});
    ASSERT_TRUE(listener->waitForReadyRead(20000)) << listener->readAllStandardError().toStdString();
    EXPECT_FALSE(onOtherThread([&] { return InstanceChannel::handOver(theirs, {photo}); }));
    listener->kill();
    listener->waitForFinished();
    EXPECT_EQ(recorded(record), QByteArray());
}

// Hundreds of connections held open by one program of the same user, in a process allowed 256
// file descriptors: the window serves a few at a time, closes the rest as they come, keeps its
// socket (file and all), and a real hand-over still arrives.
TEST(InstanceChannel, AFloodOfConnectionsDoesNotTakeTheSocket)
{
    testsupport::TempHome home;
    SharedTemporaryFolder shared;
    const QString photo = home.filePath("holiday.jpg");
    ASSERT_TRUE(testsupport::noiseImage(40, 30, 1).save(photo));
    const QString name = InstanceChannel::serverName(home.path());
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    QSignalSpy received(&channel, &InstanceChannel::filesReceived);

    QProcess flood;
    flood.start("/usr/bin/python3", {"-c", R"(
import errno, socket, sys, time
held, deadline = [], time.time() + 60
while len(held) < 600 and time.time() < deadline:
    peer = socket.socket(socket.AF_UNIX)
    peer.setblocking(False)
    try:
        peer.connect(sys.argv[1])
        held.append(peer)
    except OSError as e:
        peer.close()
        time.sleep(0.001)
print("held", len(held), flush=True)
sys.stdin.read()
)", name});
    ASSERT_TRUE(flood.waitForStarted());
    // Lowered once the flooding program has its own (it takes the limit it starts with).
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.canReadLine() || flood.state() == QProcess::NotRunning; }, 90000));
    const QString held = QString::fromUtf8(flood.readLine()).trimmed();
    EXPECT_EQ(held, "held 600") << flood.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_TRUE(onOtherThread([&] { return InstanceChannel::handOver(name, {photo}); }));
    EXPECT_TRUE(received.size() == 1 || received.wait(5000));
    flood.closeWriteChannel();
    flood.waitForFinished();
    ::setrlimit(RLIMIT_NOFILE, &before);
}

// The program itself, started a second time while this window runs: it hands its photos over and
// ends; the first photo opens here, the second waits in the grid. A third start while the editor
// is open leaves the editor (nothing to save) and opens its photo.
TEST(InstanceChannel, SecondStartHandsItsPhotosToTheRunningWindow)
{
    testsupport::TempHome home;
    QDir(home.path()).mkpath("Pictures");
    platform::UserDefaults::setObject("LibraryFolder", home.filePath("Pictures"));
    introduction::markAllSeen();
    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    scene.window()->resize(390, 844);
    scene.window()->show();
    InstanceChannel channel(InstanceChannel::serverName());
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    QObject::connect(&channel, &InstanceChannel::filesReceived, &scene, &SceneDelegate::filesHandedOver);
    ASSERT_TRUE(testsupport::noiseImage(600, 400, 1).save(home.filePath("first.png")));
    ASSERT_TRUE(testsupport::noiseImage(300, 500, 2).save(home.filePath("second.png")));

    const auto startProgram = [&](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELLUMO_HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(home.path());
        process->start(QStringLiteral(VELLUMO_APP_PATH), arguments);
        return process;
    };
    QSignalSpy opened(&scene, &SceneDelegate::editorOpened);
    // Relative names are the later start's to resolve; a missing one is left out.
    auto second = startProgram({"first.png", home.filePath("second.png"), home.filePath("missing.png")});
    ASSERT_TRUE(opened.wait(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    auto* editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    EXPECT_EQ(editor->document()->openedImage().size(), QSize(600, 400));
    EXPECT_EQ(editor->opening().photoPath, home.filePath("first.png"));
    PhotoLibraryModel* grid = scene.imagePickerController()->model();
    EXPECT_EQ(grid->waitingPhotos(), QStringList{home.filePath("second.png")});
    ASSERT_GE(grid->rowCount(), 1);
    const QModelIndex waiting = grid->index(grid->hasRecentEdit() ? 1 : 0);
    EXPECT_EQ(waiting.data(PhotoLibraryModel::PathRole).toString(), home.filePath("second.png"));
    EXPECT_TRUE(waiting.data(PhotoLibraryModel::IsWaitingRole).toBool());

    auto third = startProgram({home.filePath("second.png")});
    ASSERT_TRUE(opened.wait(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return third->state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(third->exitCode(), 0);
    editor = opened.takeFirst().at(0).value<DeepFillEditPhotoViewController*>();
    EXPECT_EQ(editor->document()->openedImage().size(), QSize(300, 500));
    EXPECT_EQ(scene.window()->viewControllers().size(), 2);  // the picker and this editor only
    EXPECT_TRUE(grid->waitingPhotos().isEmpty());
}

}  // namespace
