#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "core/shell/InstanceChannel.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <sys/socket.h>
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
