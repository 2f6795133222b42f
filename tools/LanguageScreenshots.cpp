// Pictures of every screen in the language of the environment (LANGUAGE=de, LANGUAGE=ar, …) at a
// given window size, from the real window: the first start's introduction, the photo grid, the
// settings, the editor with each toolbar, and the dialogs over it.
//   vellumo_language_screenshots OUT_PREFIX WIDTH HEIGHT
#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/ShareSheet.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "ui/shell/DeepFillNavigationController.h"
#include "ui/shell/HowToUseViewController.h"
#include "ui/shell/PhotoPickerViewController.h"
#include "ui/shell/SceneDelegate.h"
#include "core/shell/StartupIntroduction.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The window with the dialog drawn over it where the dialog shows (centred when the window
// manager put it elsewhere), the way a person sees the two.
QImage withDialog(QWidget* window, QWidget* dialog)
{
    const QImage shown = window->grab().toImage();
    const QImage shot = dialog->grab().toImage();
    // A dialog wider than a small window is its own window on the screen: the picture widens.
    QImage composite(shown.size().expandedTo(shot.size() + QSize(20, 20)), QImage::Format_RGB32);
    composite.fill(QColor(40, 40, 40));
    QPainter painter(&composite);
    painter.drawImage(QPoint((composite.width() - shown.width()) / 2, 0), shown);
    painter.fillRect(composite.rect(), QColor(0, 0, 0, 110));
    painter.drawImage(QPoint((composite.width() - shot.width()) / 2, (composite.height() - shot.height()) / 2), shot);
    return composite;
}

// Every toolbar title drawn whole, said on standard error so that a run shows clipping at once.
void reportClipped(const QString& where, QWidget* root)
{
    for (ToolBarButton* button : root->findChildren<ToolBarButton*>())
        if (button->isVisible() && !button->titleFits())
            fprintf(stderr, "%s: the title \"%s\" is elided\n", qPrintable(where), qPrintable(button->text()));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        fprintf(stderr, "usage: vellumo_language_screenshots OUT_PREFIX WIDTH HEIGHT\n");
        return 2;
    }
    platform::useSystemLanguage();
    QTemporaryDir home;
    qputenv("VELLUMO_HOME", home.path().toUtf8());
    platform::UserDefaults::setObject("LibraryFolder", home.path());  // empty: the samples show
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QSize size(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());

    // A last edit to reopen, so that the grid shows its cell.
    {
        const QImage photo(QStringLiteral(":/samples/rocket.jpg"));
        DeepFillUndoImagesQueue history;
        history.putImageToQueueAndSaveCurrentImageViewImage(photo, photo.mirrored(true, false));
        history.saveQueueInfoToDisk();
    }

    SceneDelegate scene;
    scene.sceneWillConnect(QString());
    QWidget* window = scene.window();
    window->resize(size);
    window->show();
    settle(1200);
    window->grab().save(prefix + "-intro.png");
    scene.introduction()->skipButtonAction();
    settle(1500);  // the samples' thumbnails arrive
    window->grab().save(prefix + "-picker.png");

    emit scene.imagePickerController()->settingsRequested();
    settle(500);
    window->grab().save(prefix + "-settings.png");
    scene.window()->popViewController();
    settle(300);

    DeepFillEditPhotoViewController* editor = nullptr;
    QObject::connect(&scene, &SceneDelegate::editorOpened, [&](DeepFillEditPhotoViewController* e) { editor = e; });
    scene.openPhotoAtPath(QStringLiteral(":/samples/coffee.jpg"));
    while (!editor)
        settle(50);
    settle(600);
    reportClipped(QStringLiteral("editor"), window);
    window->grab().save(prefix + "-editor.png");
    // Each tool group's toolbar, below one picture: the object tools, then the line tools.
    QImage bars(window->width(), 2 * EditorToolbar::kHeight, QImage::Format_RGB32);
    for (int face = 0; face < 2; ++face) {
        (face == 0 ? editor->removeObjectsAction() : editor->removeLinesAction())->trigger();
        settle(1200);  // the toolbar's change of face has ended
        reportClipped(face == 0 ? QStringLiteral("object tools") : QStringLiteral("line tools"), window);
        QPainter(&bars).drawImage(QPoint(0, face * EditorToolbar::kHeight),
                                  editor->tools()->toolbar()->grab().toImage());
        if (face == 0) {
            // The brush chosen: its size panel shows for a moment above the toolbar.
            editor->toolAction(Tool::Brush)->trigger();
            settle(300);
            window->grab().save(prefix + "-editor-tools.png");
        }
        auto* back = qobject_cast<ToolBarButton*>(editor->tools()->toolbar()->items().first());
        back->click();
        settle(1200);
    }
    bars.save(prefix + "-toolbars.png");

    // The dialogs: the share sheet and the review question.
    editor->shareBarItemAction();
    settle(400);
    for (ShareDialog* dialog : window->findChildren<ShareDialog*>()) {
        withDialog(window, dialog).save(prefix + "-share.png");
        dialog->reject();
    }
    settle(200);
    DialogReviewRequester().requestReview(window);
    settle(400);
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        withDialog(window, box).save(prefix + "-review.png");
        box->reject();
    }
    scene.window()->popViewController();
    settle(300);

    // The one-page introduction of the later starts, whose subtitle is the longest.
    introduction::markAllSeen();
    platform::UserDefaults::setBool(QString::fromLatin1(introduction::kDontShowItAgain), false);
    SceneDelegate later;
    later.sceneWillConnect(QString());
    later.window()->resize(size);
    later.window()->show();
    settle(1200);
    later.window()->grab().save(prefix + "-intro-later.png");
    platform::waitForGlobal();
    return 0;
}
