/*
 * Owns the main window and decides what it shows. At start-up it is either the tutorial or the
 * photo picker. It connects the picker's signals to photo opening, settings and folder choice, and
 * pushes the editor over the picker. Two deferred requests, closing the window and opening a
 * handed-over photo, wait until the editor leaves and are carried out in its leaveRequested
 * handler. Photos that cannot open yet are kept in a waiting list mirrored into the picker's
 * model. sceneWillConnect must run first, because showWindow and the other entry points use the
 * window it creates.
 */
#include "ui/shell/SceneDelegate.h"

#include "core/editor/FullSizeSave.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Dispatch.h"
#include "ui/platform/DialogAlertPresenter.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "core/shell/PhotoIntake.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "core/shell/StartupIntroduction.h"
#include "ui/shell/VellumoSettingViewController.h"
#include "ui/shell/WindowMenus.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Settings key under which saveWindowGeometry stores the QWidget geometry blob and showWindow
// reads it back.
const QString kWindowGeometryKey = QStringLiteral("WindowGeometry");
// The phone's width, and enough height for the bars and a photo between them.
constexpr QSize kMinimumWindowSize(390, 640);

// The editor's zoom as a percentage of the photo's own pixels (100 %: one photo pixel per screen
// pixel), as the editor's title, which the top bar shows in its middle. The whole photo's
// percentage changes with the window's size too.
class ZoomTitle : public QObject
{
public:
    // Parented to the editor, so it is destroyed with it and needs no other owner.
    explicit ZoomTitle(DeepFillEditPhotoViewController* editor) : QObject(editor), m_editor(editor)
    {
        connect(editor->scrollView(), &EditorScrollView::zoomChanged, this, &ZoomTitle::update);
        editor->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // After the editor has laid the photo out at its new size.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, &ZoomTitle::update);
        // Returns false so the editor still handles its own resize and show events. The
        // single-shot timer puts update after that handling.
        return false;
    }

private:
    void update()
    {
        // actualSizeZoom is the scale at which one photo pixel covers one screen pixel. With 0.5
        // there and a zoomScale of 0.25, the title reads 50 %.
        const double actual = m_editor->actualSizeZoom();
        // Skips the update before the photo has been laid out, which also avoids dividing by zero.
        if (m_editor->imageView() == nullptr || m_editor->imageView()->width() <= 0 || actual <= 0)
            return;
        const int percent = qRound(m_editor->scrollView()->zoomScale() / actual * 100.0);
        m_editor->setWindowTitle(platform::localizedString("zoomLevel").arg(QLocale().toString(percent)));
    }

    DeepFillEditPhotoViewController* m_editor;
};

// A dialog given a folder that does not exist yet opens its parent with the folder's name typed in
// as a file name: it starts at home instead.
QString existingStartFolder()
{
    const QString library = PhotoLibraryModel::libraryFolder();
    return QFileInfo(library).isDir() ? library : QDir::homePath();
}

}  // namespace

SceneDelegate::SceneDelegate(QObject* parent) : QObject(parent) {}

SceneDelegate::~SceneDelegate() = default;

void SceneDelegate::sceneWillConnect(const QString& platformGraphicsName)
{
    // The tier derived from the graphics device later caps both the decode size in openPhotoAtPath
    // and the editor's maxResolution.
    m_tier = deviceTierForName(graphicsDeviceName(platformGraphicsName));

    const introduction::Decision decision = introduction::decideAtStartUp();
    if (!decision.show) {
        PhotoPickerViewController* picker = makePicker();
        m_window = std::make_unique<DeepFillNavigationController>(picker);
        m_window->setNavigationItems(picker, {}, picker->rightItems());
    } else {
        // viewDidLoad is not called here; the tutorial builds itself when first shown. Setting the
        // delegate to this makes backToMainViewController the way out of it.
        auto* tutorial = new HowToUseViewController;
        tutorial->onStartUp = true;
        tutorial->delegate = this;
        tutorial->gifData = decision.pages;
        tutorial->titleString = decision.title;
        tutorial->subtitleString = decision.subtitle;
        // Kept so that a photo opened during the introduction can end it first (see
        // openEditorWithImage).
        m_introduction = tutorial;
        m_window = std::make_unique<DeepFillNavigationController>(tutorial);
        m_window->setNavigationBarHidden(true);
    }
    m_window->setWindowTitle(appinfo::getAppDisplayName());
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(this);
    // Every close, including the one the Quit action triggers, goes through windowMayClose.
    m_window->setCloseGuard([this] { return windowMayClose(); });
    auto* quit = new QAction(platform::localizedString("quit"), m_window.get());
    // Ctrl+Q on every desktop: some have no standard quit keys.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(quitKeys);
    connect(quit, &QAction::triggered, m_window.get(), &QWidget::close);
    m_window->addAction(quit);
    createMenus(quit);
    m_window->setMinimumSize(kMinimumWindowSize);
    // A session that ends without closing the window still leaves the history complete.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        saveWindowGeometry();
        if (DeepFillEditPhotoViewController* editor = openEditor())
            editor->undoImagesQueue()->saveQueueInfoToDisk();
    });
}

void SceneDelegate::createMenus(QAction* quit)
{
    auto* bar = new QMenuBar(m_window.get());
    bar->setAccessibleName(platform::localizedString("menuBar"));
    bar->setStyleSheet(QStringLiteral("QMenuBar { background: rgb(18, 18, 18); color: white; }"
                                      "QMenuBar::item:selected { background: rgb(58, 58, 60); }"
                                      "QMenuBar::item:disabled { color: rgb(110, 110, 110); }"));
    m_window->layout()->setMenuBar(bar);
    m_menus = new WindowMenus(bar, quit, this);
    connect(m_menus->tutorialsAction(), &QAction::triggered, this, &SceneDelegate::showTutorials);
    connect(m_menus->shortcutsAction(), &QAction::triggered, this, &SceneDelegate::showShortcuts);
    connect(m_menus->aboutAction(), &QAction::triggered, this, &SceneDelegate::showAbout);
    m_window->addAction(m_menus->shortcutsAction());
    // Tells the menus which screen is on top. It runs on every change of the top screen and once
    // now for the first one.
    const auto follow = [this] {
        m_menus->setScreens(m_picker, openEditor(), m_picker && m_window->topViewController() == m_picker);
    };
    connect(m_window.get(), &DeepFillNavigationController::topViewControllerChanged, this, follow);
    follow();
}

void SceneDelegate::showTutorials()
{
    auto* tutorial = new HowToUseViewController;
    tutorial->onStartUp = false;
    tutorial->gifData = introduction::allTutorials();
    // Sized to the current screen before viewDidLoad, because the tutorial lays itself out at the
    // size it has then. onStartUp false leaves out the title, the check box and skip.
    tutorial->resize(m_window->topViewController()->size());
    tutorial->viewDidLoad();
    m_window->pushViewController(tutorial);
}

void SceneDelegate::showShortcuts()
{
    QWidget* sheet = m_menus->makeShortcutsSheet(m_window.get());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // At the window's far side, not over the middle of the photo: there it hid the subject and
    // left the rest of the photo looking zoomed in.
    const QRect window = m_window->geometry();
    // Gap from the window's side edge, at most 20 px and never negative. A 1000 px window with a
    // 400 px sheet gives 20, so x is the window's left plus 580; a 390 px window with a 380 px
    // sheet gives 5.
    const int margin = std::clamp((window.width() - sheet->width()) / 2, 0, 20);
    const int x = m_window->layoutDirection() == Qt::RightToLeft ? window.left() + margin
                                                                  : window.left() + window.width() - margin - sheet->width();
    sheet->move(x, window.top() + (window.height() - sheet->height()) / 2);
    sheet->show();
}

void SceneDelegate::showAbout()
{
    QMessageBox::about(m_window.get(), platform::localizedString("aboutTitle"), appinfo::aboutText());
}

void SceneDelegate::showWindow()
{
    const QByteArray saved = platform::UserDefaults::objectForKey(kWindowGeometryKey).toByteArray();
    // Falls back when nothing was saved or the saved blob is rejected.
    if (saved.isEmpty() || !m_window->restoreGeometry(saved)) {
        const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        // 80 % of the available area, but never below the minimum size: 1920×1040 free gives
        // 1536×832. Without any screen, a 1280×800 area is assumed.
        const QSize size = (QSizeF(free.size()) * 0.8).toSize().expandedTo(kMinimumWindowSize);
        m_window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
    }
    m_window->show();
}

void SceneDelegate::saveWindowGeometry() const
{
    if (m_window)
        platform::UserDefaults::setObject(kWindowGeometryKey, m_window->saveGeometry());
}

DeepFillEditPhotoViewController* SceneDelegate::openEditor() const
{
    return m_window ? qobject_cast<DeepFillEditPhotoViewController*>(m_window->topViewController()) : nullptr;
}

bool SceneDelegate::windowMayClose()
{
    DeepFillEditPhotoViewController* editor = openEditor();
    // With no editor on top, the window closes at once.
    if (!editor)
        return true;
    // The editor's own way out: the history is written, an unsaved repair asks first. The window
    // closes once the editor has gone; Cancel keeps both.
    if (!m_closeWhenEditorLeaves) {
        // Only the first close request asks the editor to leave; repeated requests while it is
        // asking are refused without asking again.
        m_closeWhenEditorLeaves = true;
        editor->backBarItemAction();
    }
    // The window is refused now. The leaveRequested handler closes it again after popping the
    // editor, and by then openEditor finds nothing.
    return false;
}

PhotoPickerViewController* SceneDelegate::makePicker()
{
    // A new picker each time, so m_picker always points at the latest one, and that picker gets
    // the current waiting list.
    auto* picker = new PhotoPickerViewController;
    m_picker = picker;
    connect(picker, &PhotoPickerViewController::photoPicked, this, &SceneDelegate::openPhotoAtPath);
    connect(picker, &PhotoPickerViewController::recentEditPicked, this, &SceneDelegate::initRecentEditedImage);
    connect(picker, &PhotoPickerViewController::openFileRequested, this, &SceneDelegate::chooseAndOpenFile);
    connect(picker, &PhotoPickerViewController::settingsRequested, this, &SceneDelegate::showSettings);
    connect(picker, &PhotoPickerViewController::chooseFolderRequested, this,
            [this, picker] { chooseLibraryFolder(picker); });
    connect(picker, &PhotoPickerViewController::removeRecentEditRequested, this, &SceneDelegate::askToRemoveRecentEdit);
    picker->model()->setWaitingPhotos(m_waitingPhotos);
    return picker;
}

void SceneDelegate::backToMainViewController()
{
    PhotoPickerViewController* picker = makePicker();
    // Replaces the tutorial as root and clears m_introduction, so a later openEditorWithImage does
    // not call this again.
    m_window->setRootViewController(picker);
    m_window->setNavigationItems(picker, {}, picker->rightItems());
    m_window->setNavigationBarHidden(false);
    m_introduction = nullptr;
}

platform::AlertPresenter* SceneDelegate::alerts()
{
    // A presenter that was set takes precedence; otherwise a dialog presenter is created on first
    // use and owned here.
    if (m_alerts)
        return m_alerts;
    if (!m_defaultAlerts)
        m_defaultAlerts = std::make_unique<platform::DialogAlertPresenter>(m_window.get());
    return m_defaultAlerts.get();
}

void SceneDelegate::showLoading(bool shown)
{
    if (!shown) {
        // The indicator's existence is also the "a photo is loading" flag that openPhotoAtPath and
        // openPhotos check, so it is cleared whether or not it was shown.
        if (m_loadImgIndicatorView)
            m_loadImgIndicatorView->deleteLater();
        m_loadImgIndicatorView = nullptr;
        return;
    }
    if (m_loadImgIndicatorView)
        return;
    auto* indicator = new QLabel(platform::localizedString("openingPhoto"), m_window.get());
    indicator->setAlignment(Qt::AlignCenter);
    indicator->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 120); color: white; font-size: 15px;"));
    // It is given the window's full rect when it is created.
    indicator->setGeometry(m_window->rect());
    indicator->show();
    m_loadImgIndicatorView = indicator;
}

void SceneDelegate::openPhotoAtPath(const QString& path)
{
    if (m_loadImgIndicatorView)
        return;  // one photo at a time: a second click while one loads opens nothing more
    showLoading(true);
    const int maxPixelSize = int(m_tier.maxPixelSize);
    // Decoding runs off the main thread with the tier's pixel cap. The QPointer goes null if this
    // delegate is destroyed, and it is passed to the main-thread step along with the raw pointer.
    const QPointer<QObject> guard(this);
    SceneDelegate* self = this;
    platform::dispatchGlobal([self, guard, path, maxPixelSize] {
        const intake::Result result = intake::takeInPhoto(path, maxPixelSize);
        platform::dispatchMainIfAlive(guard, [self, result, path] {
            self->showLoading(false);
            if (result.image.isNull()) {
                // Nothing changes on disk and the editor does not open.
                emit self->intakeFailed(result.error);
                self->alerts()->present({platform::localizedString("cannotOpenPhoto"), result.error, {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
                return;
            }
            // Only after a successful decode is the photo stored as the current original and taken
            // off the waiting list.
            intake::saveCurrentOriginalImageToDisk(result.image);
            if (self->m_waitingPhotos.contains(path)) {
                QStringList waiting = self->m_waitingPhotos;
                waiting.removeAll(path);
                self->setWaitingPhotos(waiting);
            }
            // A bundled sample has no file whose metadata a saved copy could carry.
            const QString file = path.startsWith(QLatin1String(":/")) ? QString() : path;
            self->openEditorWithImage(result.image, false, file, result.transparency,
                                      fullsize::originOf(file, result.fullSize, result.image.size()));
            // Over the open editor, so the user sees the grey part the message speaks of.
            if (!result.warning.isEmpty())
                self->alerts()->present({platform::localizedString("photoIncompleteTitle"), result.warning, {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
        });
    });
}

void SceneDelegate::setWaitingPhotos(const QStringList& paths)
{
    m_waitingPhotos = paths;
    if (m_picker)
        m_picker->model()->setWaitingPhotos(m_waitingPhotos);
}

void SceneDelegate::openPhotos(const QStringList& paths)
{
    // Keeps only existing files, each once by absolute path: [a, a, missing, b] becomes [a, b].
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (file.isFile() && !files.contains(file.absoluteFilePath()))
            files << file.absoluteFilePath();
    }
    if (files.isEmpty())
        return;
    // The new files leave the old waiting list, so they are never listed twice.
    QStringList waiting = m_waitingPhotos;
    for (const QString& file : files)
        waiting.removeAll(file);
    const QString first = files.takeFirst();
    // While one photo loads or is queued behind the editor, all the new ones, the first included,
    // go to the front of the waiting list.
    if (m_loadImgIndicatorView || !m_openWhenEditorLeaves.isEmpty()) {
        // A photo is on its way in already: the new ones wait their turn in the grid.
        setWaitingPhotos(QStringList{first} + files + waiting);
        return;
    }
    setWaitingPhotos(files + waiting);
    if (DeepFillEditPhotoViewController* editor = openEditor()) {
        // The first photo opens from the leaveRequested handler once the editor has gone; the rest
        // wait in the grid.
        m_openWhenEditorLeaves = first;
        editor->backBarItemAction();
        return;
    }
    openPhotoAtPath(first);
}

void SceneDelegate::bringToFront()
{
    if (!m_window)
        return;
    // Clears only the minimized flag and keeps maximized or full-screen states.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SceneDelegate::filesHandedOver(const QStringList& paths)
{
    bringToFront();
    openPhotos(paths);
}

void SceneDelegate::openEditorWithImage(const QImage& image, bool restore, const QString& openedPath,
                                        const QImage& transparency, const PhotoOrigin& origin)
{
    // A photo given on the command line or dropped on the window ends the introduction: the
    // editor goes over the picker, where leaving it returns.
    if (m_introduction)
        backToMainViewController();
    auto* editor = new DeepFillEditPhotoViewController;
    EditorOpening opening;
    opening.photo = image;
    opening.photoPath = openedPath;
    opening.transparency = transparency;
    opening.libraryFolder = PhotoLibraryModel::libraryFolder();
    opening.maxResolution = m_tier.maxResolution;
    opening.restoreHistory = restore;
    opening.origin = origin;
    if (m_alerts)
        editor->setAlertPresenter(m_alerts);
    editor->setDelegate(this);
    // Sized to the current screen before viewDidLoad lays it out.
    editor->resize(m_window->topViewController()->size());
    editor->viewDidLoad(opening);
    m_window->pushViewController(editor);
    m_window->setNavigationItems(editor, editor->leftItems(), editor->rightItems());
    editor->setFocus();
    // Owned by the editor through its QObject parent.
    new ZoomTitle(editor);
    // The photo keeps its place while the result bar shows: the bar's space stays.
    connect(editor, &DeepFillEditPhotoViewController::barsHiddenChanged, m_window.get(),
            &DeepFillNavigationController::setNavigationBarConcealed);
    connect(editor, &DeepFillEditPhotoViewController::leaveCancelled, this, [this] {
        // Cancelling a leave also cancels a pending close, so a later close asks again.
        m_closeWhenEditorLeaves = false;
        // The editor stays: a handed-over photo that was to follow it waits in the grid.
        if (!m_openWhenEditorLeaves.isEmpty())
            setWaitingPhotos(QStringList{std::exchange(m_openWhenEditorLeaves, QString())} + m_waitingPhotos);
    });
    connect(editor, &DeepFillEditPhotoViewController::leaveRequested, this, [this] {
        const bool closing = m_closeWhenEditorLeaves;
        if (closing) {
            m_closeWhenEditorLeaves = false;
            // Queued: the request may come from inside the close event that started it.
            QMetaObject::invokeMethod(m_window.get(), &QWidget::close, Qt::QueuedConnection);
        }
        // The editor is popped before the queued close runs, so windowMayClose then allows it.
        m_window->popViewController();
        m_window->setNavigationBarHidden(false);
        if (m_picker) {
            // The recent-edit cell and any saved photo show again.
            m_picker->curImageEditedByVellumo = false;
            m_picker->model()->reload();  // cached thumbnails of a rewritten file are made again
        }
        const QString next = std::exchange(m_openWhenEditorLeaves, QString());
        // A queued photo is dropped rather than opened when the window is closing.
        if (!next.isEmpty() && !closing)
            openPhotoAtPath(next);
    });
    emit editorOpened(editor);
}

void SceneDelegate::initRecentEditedImage(const QString& path)
{
    // Read synchronously on the main thread. An unreadable file opens nothing and leaves the
    // current original untouched.
    const QImage image = QImageReader(path).read();
    if (image.isNull())
        return;
    // restore true tells the editor to restore its saved history. Only after the editor has opened
    // is the current original reset.
    openEditorWithImage(image, true);
    intake::resetCurrentOriginalImage();
}

void SceneDelegate::currentImageHasEditedByVellumo()
{
    if (m_picker)
        m_picker->curImageEditedByVellumo = true;
}

void SceneDelegate::chooseAndOpenFile()
{
    QStringList patterns;
    // One wildcard per format Qt can read, e.g. "*.png *.jpg", joined into the dialog's filter
    // text.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path = QFileDialog::getOpenFileName(m_window.get(), platform::localizedString("openPhoto"),
                                                      existingStartFolder(),
                                                      platform::localizedString("photoFilesFilter").arg(patterns.join(' ')));
    if (!path.isEmpty())
        openPhotoAtPath(path);
}

void SceneDelegate::askToRemoveRecentEdit()
{
    alerts()->present({platform::localizedString("alert"), platform::localizedString("deleteOperation"),
                       {{platform::localizedString("yes"), platform::AlertAction::Style::Destructive,
                         [this] {
                             // Only the Yes action removes it; the grid is then reloaded so the
                             // cell disappears.
                             intake::removeRecentEdit();
                             if (m_picker)
                                 m_picker->model()->reload();
                         }},
                        {platform::localizedString("no"), platform::AlertAction::Style::Cancel, {}}}});
}

bool SceneDelegate::chooseLibraryFolder(QWidget* parent)
{
    const QString dir = QFileDialog::getExistingDirectory(parent, platform::localizedString("libraryFolder"),
                                                          existingStartFolder());
    // A cancelled dialog returns an empty string: nothing is stored and false tells the caller
    // that the folder did not change.
    if (dir.isEmpty())
        return false;
    platform::UserDefaults::setObject(PhotoLibraryModel::kLibraryFolderKey, dir);
    if (m_picker)
        m_picker->model()->reload();
    return true;
}

void SceneDelegate::showSettings()
{
    auto* settings = new VellumoSettingViewController;
    if (m_alerts)
        settings->setAlertPresenter(m_alerts);
    settings->setPusher([this](QWidget* screen) { m_window->pushViewController(screen); });
    settings->resize(m_window->topViewController()->size());
    settings->viewDidLoad(m_window->navigationBar()->height());
    // Beside the four actions: where the photo grid looks for photos.
    auto* folder = new QPushButton(settings->footerView());
    folder->setObjectName(QStringLiteral("libraryFolderButton"));
    folder->setFlat(true);
    folder->setCursor(Qt::PointingHandCursor);
    folder->setStyleSheet(QStringLiteral("QPushButton { color: rgb(10, 132, 255); background: transparent; border: none;"
                                         " font-size: 12px; }"));
    const auto showFolder = [folder] {
        const QString frame = platform::localizedString("libraryFolderButton");
        // Width left for the path: the button's width minus the sentence without the path and 24
        // px. A 360 px button with a 160 px sentence leaves 176 px; the path never gets less than
        // 40 px.
        const int room = folder->width() - folder->fontMetrics().horizontalAdvance(frame.arg(QString())) - 24;
        const QString path = folder->fontMetrics().elidedText(
            QDir::toNativeSeparators(PhotoLibraryModel::libraryFolder()), Qt::ElideMiddle, std::max(40, room));
        // The path keeps its own left-to-right order inside a right-to-left sentence.
        folder->setText(frame.arg(QChar(0x2068) + path + QChar(0x2069)));
    };
    // The geometry is set before showFolder because the elision reads the button's width.
    folder->setGeometry(10, 90, settings->width() - 20, 24);
    showFolder();
    connect(folder, &QPushButton::clicked, settings, [this, settings, showFolder] {
        // The label is redrawn only when a folder was actually chosen.
        if (chooseLibraryFolder(settings))
            showFolder();
    });
    m_window->pushViewController(settings);
}

bool SceneDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get()) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                // Accepted only when URLs are offered; other drags pass through to the window.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // Only the first local file opens, and later ones are ignored; the drop is consumed
            // even when none is local.
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (url.isLocalFile()) {
                    openPhotoAtPath(url.toLocalFile());
                    break;
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
