/*
 * Saves the edit document's current image to the photo library and shares it, doing the heavy work
 * on the pool through dispatchGlobal and finishing on the main thread through dispatchMain. save
 * copies everything the write needs before leaving the main thread. imageDidFinishSaving then
 * shows the error or the confirmation, marks the written state, and for a plain save runs the
 * review rule once the confirmation is destroyed. share either hands the current image straight to
 * the sheet or first prepares the full-size image on the pool. Both paths keep a QPointer guard so
 * that a controller destroyed meanwhile is not touched. The confirmation view, its timer and the
 * folder opener are static and work without a controller.
 */
#include "ui/editor/SaveShareController.h"

#include "core/editor/FullSizeSave.h"
#include "core/editor/RepairComposition.h"
#include "core/editor/ReviewRule.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "core/platform/PhotoLibrary.h"
#include "ui/editor/ShareSheet.h"
#include "ui/platform/DesktopLinks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

SaveShareController::SaveShareController(QWidget* screen, EditDocument* document, AlertProvider alerts)
    : QObject(screen), m_screen(screen), m_document(document), m_alerts(std::move(alerts))
{
}

SaveShareController::~SaveShareController() = default;

void SaveShareController::save(Purpose purpose, std::function<void(bool saved)> done)
{
    // Everything the worker needs is copied here on the main thread. The pool lambda captures
    // these values and never reads m_document or m_opening.
    const QImage image = m_document->currentImage();
    // The state is taken now, so markSaved later marks what was written even if editing went on
    // during the write.
    const EditDocument::StateId state = m_document->currentState();
    const QString opened = m_opening.photoPath;
    const QString folder = m_opening.libraryFolder;
    const QImage shown = m_opening.openedOverWhite;
    // The transparency only travels when the opened path saves as PNG; otherwise a null image is
    // passed.
    const QImage transparency = platform::savesAsPng(opened) ? m_opening.transparency : QImage();
    const fullsize::Source fullSize = m_document->fullSizeSource();
    const QPointer<QObject> guard(this);
    auto* self = this;
    // Taken now so that the confirmation can still appear in the window after this controller is
    // gone.
    QPointer<QWidget> shownIn = m_screen->window();
    m_saving = true;
    platform::dispatchGlobal([=, done = std::move(done)] {
        // A photo edited reduced (or reopened) is written at its own size from its own file.
        const fullsize::Outcome full = fullsize::imageToSave(fullSize);
        // A full-size image from imageToSave wins; its own file path then supplies the saved
        // file's name and metadata in place of the opened path.
        const QImage saved = !full.image.isNull() ? full.image
                                                  : repaircomposition::withTransparency(image, shown, transparency);
        const QString like = !full.image.isNull() ? full.photoPath : opened;
        const platform::SaveResult result = platform::saveToPhotoLibrary(saved, like, folder);
        platform::dispatchMain(QCoreApplication::instance(), [=] {
            // Order matters here: the notice comes before saveFinished, m_saving is cleared before
            // any handler runs, and done hears the outcome last.
            if (guard) {
                if (!full.notice.isEmpty())
                    emit self->saveNotice(full.notice);
                self->m_saving = false;
                self->imageDidFinishSaving(result, state, purpose);
                if (done)
                    done(result.error.isEmpty());
                return;
            }
            // The screen was closed meanwhile: the confirmation still shows in the window. The
            // review rule does not run: no request could be shown, and running it would use the
            // request up.
            if (result.error.isEmpty() && shownIn)
                showSaveConfirmation(shownIn, result.path);
        });
    });
}

void SaveShareController::imageDidFinishSaving(const platform::SaveResult& result, EditDocument::StateId state,
                                               Purpose purpose)
{
    if (!result.error.isEmpty()) {
        presentError(result.error);
        emit saveFinished(false);
        return;
    }
    // Edits made after save was called stay unsaved, because the state is the one captured at the
    // start.
    m_document->markSaved(state);
    QWidget* confirmation = showSaveConfirmation(m_screen->window(), result.path);
    emit saveFinished(true);
    // The review request waits for the confirmation to go, so that it never hides what was saved
    // where, nor its "Show in folder".
    if (purpose == Purpose::Save)
        connect(confirmation, &QObject::destroyed, this, &SaveShareController::applyReviewRuleNow);
}

void SaveShareController::presentError(const QString& message)
{
    m_alerts()->present({platform::localizedString("error"),
                         message,
                         {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
}

QWidget* SaveShareController::createSavePhotoSuccessfulInfoView(const QString& text, QWidget* parent,
                                                               const QString& savedPath)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("saveConfirmation"));
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral(
        "#saveConfirmation { background: rgba(0, 0, 0, 215); border-radius: 8px; }"
        "QLabel { background: transparent; color: white; font-size: 12px; }"
        "QPushButton { color: rgb(0, 222, 255); background: transparent; border: none; font-size: 12px;"
        " padding: 2px 6px; } QPushButton:hover { text-decoration: underline; }"));
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(12, 6, 8, 6);
    auto* label = new QLabel(text, view);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    layout->addWidget(label);
    if (!savedPath.isEmpty()) {
        auto* show = new QPushButton(platform::localizedString("showInFolder"), view);
        show->setObjectName(QStringLiteral("showInFolder"));
        show->setCursor(Qt::PointingHandCursor);
        connect(show, &QPushButton::clicked, view, [savedPath] { showFileInFolder(savedPath); });
        layout->addWidget(show);
    }
    view->adjustSize();
    // Never wider than the window: a long name is cut in its middle.
    const int room = parent ? parent->width() - 20 : view->width();
    if (view->width() > room) {
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                       std::max(40, label->width() - (view->width() - room))));
        view->adjustSize();
    }
    return view;
}

namespace {
std::function<void(const QString&)>& folderOpener()
{
    // One opener is shared by all controllers. It stays empty unless set, and the desktop fallback
    // is used then.
    static std::function<void(const QString&)> opener;
    return opener;
}
}  // namespace

void SaveShareController::setFolderOpener(std::function<void(const QString&)> opener)
{
    folderOpener() = std::move(opener);
}

void SaveShareController::showFileInFolder(const QString& path)
{
    if (folderOpener()) {
        folderOpener()(path);
        return;
    }
    // The containing folder is opened, not the file itself.
    platform::openUrlOrSay(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString SaveShareController::savedConfirmationText(const QString& path)
{
    const QFileInfo file(path);
    return platform::localizedString("savedAsInFolder")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

QWidget* SaveShareController::showSaveConfirmation(QWidget* shownIn, const QString& savedPath)
{
    QWidget* info = createSavePhotoSuccessfulInfoView(savedConfirmationText(savedPath), shownIn, savedPath);
    // The view is centred in shownIn; one wider than the window gets a negative x.
    info->move((shownIn->width() - info->width()) / 2, (shownIn->height() - info->height()) / 2);
    info->show();
    info->raise();
    // Long enough to read the name and reach the button, and as long as the pointer is on it.
    auto* timer = new QTimer(info);
    timer->setSingleShot(true);
    // The timer is a child of info and dies with it. While hovered, the view is checked again
    // every second.
    connect(timer, &QTimer::timeout, info, [info, timer] {
        if (info->underMouse())
            timer->start(1000);
        else
            info->deleteLater();
    });
    timer->start(kConfirmationMs);
    return info;
}

void SaveShareController::applyReviewRuleNow()
{
    // The time is taken at completion, before the deferral. The zero-delay shot is bound to this,
    // so it is dropped if the controller goes first.
    const QDateTime now = QDateTime::currentDateTime();
    // The rule runs when the request can be shown: a screen being left (hidden, or gone before
    // this runs) would use the request up without showing it.
    QTimer::singleShot(0, this, [this, now] {
        if (!m_screen->isVisible() || !applyReviewRule(now))
            return;
        emit reviewRequested();
        // The dialog requester is created on first need and reused; one set by setReviewRequester
        // is never replaced.
        if (!m_reviewRequester) {
            if (!m_defaultReviewRequester)
                m_defaultReviewRequester = std::make_unique<DialogReviewRequester>();
            m_reviewRequester = m_defaultReviewRequester.get();
        }
        m_reviewRequester->requestReview(m_screen->window());
    });
}

void SaveShareController::share()
{
    const fullsize::Source fullSize = m_document->fullSizeSource();
    // When the save would not read the original, the current image is shared at once, named after
    // the opened photo.
    if (!fullsize::savesFromOriginal(fullSize.origin, fullSize.reopened)) {
        presentShareSheet(m_document->currentImage(), m_opening.photoPath);
        return;
    }
    // What is handed over is what Save would write: the photo at its own size, read again and
    // composed on the pool (a second or two for a large photo; the pointer says so meanwhile).
    if (m_preparingShare)
        return;
    m_preparingShare = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const QImage current = m_document->currentImage();
    const QString opened = m_opening.photoPath;
    const QPointer<QObject> guard(this);
    auto* self = this;
    platform::dispatchGlobal([=] {
        const fullsize::Outcome full = fullsize::imageToSave(fullSize);
        platform::dispatchMain(QCoreApplication::instance(), [=] {
            // The busy cursor is restored even if the controller is gone, so each
            // setOverrideCursor is matched.
            QGuiApplication::restoreOverrideCursor();
            if (!guard)
                return;
            self->m_preparingShare = false;
            if (!full.notice.isEmpty())
                emit self->saveNotice(full.notice);
            // If no full-size image came back, the current image and opened path are shared
            // instead.
            if (full.image.isNull())
                self->presentShareSheet(current, opened);
            else
                self->presentShareSheet(full.image, full.photoPath);
        });
    });
}

void SaveShareController::presentShareSheet(const QImage& image, const QString& namedAfter)
{
    // The default dialog is created only when no sheet has been set, and then kept.
    if (!m_shareSheet) {
        m_defaultShareSheet = std::make_unique<DialogShareSheet>();
        m_shareSheet = m_defaultShareSheet.get();
    }
    const QPointer<QObject> guard(this);
    // A copy saved from the sheet is proposed under the photo's name.
    m_shareSheet->setSuggestedPath(platform::uniqueLibraryName(
        m_opening.libraryFolder.isEmpty() ? QDir::homePath() : m_opening.libraryFolder, namedAfter,
        QStringLiteral("jpg")));
    // Only a completed share runs the review rule. An error is logged and shown as an alert, and a
    // cancel is only logged.
    m_shareSheet->present(m_screen->window(), image, [this, guard](bool completed, const QString& error) {
        if (!guard)
            return;
        if (!error.isEmpty()) {
            qCWarning(lcEditor).noquote() << QStringLiteral("share failed,error info:%1").arg(error);
            presentError(error);
        } else if (completed) {
            qCInfo(lcEditor).noquote() << "share finish!";
            applyReviewRuleNow();
        } else {
            qCInfo(lcEditor).noquote() << "share cancel!";
        }
    });
}
