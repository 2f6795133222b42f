#pragma once

#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "core/shell/DeviceTier.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/PhotoPickerViewController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DeepFillNavigationController;
class WindowMenus;
class QLabel;
namespace platform {
class AlertPresenter;
}

// Starts the program's screens: fixes the device tier, shows the photo picker, takes picked
// photos in and opens the editor, and reopens the last edit with its history.
class SceneDelegate : public QObject,
                      public DeepFillEditPhotoViewControllerDelegate,
                      public vellumoGuideViewControllerDelegate
{
    Q_OBJECT

public:
    explicit SceneDelegate(QObject* parent = nullptr);
    ~SceneDelegate() override;

    // graphicsDeviceName: what the platform reports (may be empty).
    void sceneWillConnect(const QString& platformGraphicsName);

    DeepFillNavigationController* window() const { return m_window.get(); }
    // Shows the window where the user left it (size, place, maximised), or on a first start at
    // about 80 % of the screen's free area, centred; every screen lays out from that size.
    void showWindow();
    // Remembers the window's size and place for the next start.
    void saveWindowGeometry() const;
    PhotoPickerViewController* imagePickerController() const { return m_picker; }
    DeviceTier tier() const { return m_tier; }
    // Tests answer alerts instead of a person.
    void setAlertPresenter(platform::AlertPresenter* presenter) { m_alerts = presenter; }

    // Takes the photo in off the main thread and opens the editor, or says why it cannot.
    void openPhotoAtPath(const QString& path);
    // Files given on the command line or handed over by a later start: the first opens (an open
    // editor is left first, through its own way out, which asks about an unsaved repair), the
    // others wait in the photo grid. Names that are not files are ignored.
    void openPhotos(const QStringList& paths);
    // Shows the window on top of the others, as a later start of the program expects.
    void bringToFront();
    // A later start of the program handed these over: the window comes to the front and opens them.
    void filesHandedOver(const QStringList& paths);
    // origin: the photo's file as it was opened, for saves at its own size with its metadata.
    void openEditorWithImage(const QImage& image, bool restore, const QString& openedPath = {},
                             const QImage& transparency = {}, const PhotoOrigin& origin = {});
    void initRecentEditedImage(const QString& path);

    void currentImageHasEditedByVellumo() override;
    // The start-up tutorial is over: the photo picker becomes the window's root.
    void backToMainViewController() override;
    WindowMenus* menus() const { return m_menus; }
    // The tutorials over whatever shows; back returns to it.
    void showTutorials();
    void showShortcuts();
    void showAbout();
    // The introduction shown instead of the picker at this start, if any.
    HowToUseViewController* introduction() const { return m_introduction; }

signals:
    void editorOpened(DeepFillEditPhotoViewController* editor);
    void intakeFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editor on top, if any.
    DeepFillEditPhotoViewController* openEditor() const;
    // The window's close guard: closing over the editor goes through the editor's leave path.
    bool windowMayClose();
    void showLoading(bool shown);
    void showSettings();
    PhotoPickerViewController* makePicker();
    void chooseAndOpenFile();
    // Asks for the photo grid's folder; true when one was chosen (the grid then shows it).
    bool chooseLibraryFolder(QWidget* parent);
    void askToRemoveRecentEdit();
    void createMenus(QAction* quit);
    platform::AlertPresenter* alerts();

    DeviceTier m_tier;
    std::unique_ptr<DeepFillNavigationController> m_window;
    QPointer<PhotoPickerViewController> m_picker;
    QPointer<HowToUseViewController> m_introduction;
    QPointer<QLabel> m_loadImgIndicatorView;
    std::unique_ptr<platform::AlertPresenter> m_defaultAlerts;
    platform::AlertPresenter* m_alerts = nullptr;
    bool m_closeWhenEditorLeaves = false;
    WindowMenus* m_menus = nullptr;
    // Handed-over files not opened yet (shown in the grid), and the one to open once the editor
    // on screen has left.
    QStringList m_waitingPhotos;
    QString m_openWhenEditorLeaves;
    void setWaitingPhotos(const QStringList& paths);
};
