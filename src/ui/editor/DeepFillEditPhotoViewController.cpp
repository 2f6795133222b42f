#include "ui/editor/DeepFillEditPhotoViewController.h"

#include "core/editor/FullSizeSave.h"
#include "core/platform/AlertPresenter.h"
#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "core/platform/Paths.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/RepairController.h"
#include "ui/editor/SaveShareController.h"
#include "ui/painting/ToolPanels.h"
#include "ui/platform/Artwork.h"
#include "ui/platform/DialogAlertPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <sys/stat.h>

DeepFillEditPhotoViewController::DeepFillEditPhotoViewController(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);  // Space compares while held
    m_document = new EditDocument(this);
    createBarActions();
}

DeepFillEditPhotoViewController::~DeepFillEditPhotoViewController()
{
    // No run may hand anything to the parts while they go.
    delete m_repairs;
    m_repairs = nullptr;
}

void DeepFillEditPhotoViewController::createBarActions()
{
    m_closeAction = new QAction(artwork::image(QStringLiteral("close_white.png")), platform::localizedString("closeEditor"), this);
    // Ctrl+W on every desktop: the standard close keys of some are Ctrl+F4 only.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_W));
    m_closeAction->setShortcuts(closeKeys);
    m_saveAction = new QAction(artwork::image(QStringLiteral("check.png")), platform::localizedString("saveToLibrary"), this);
    m_saveAction->setShortcut(QKeySequence::Save);
    m_shareAction = new QAction(artwork::image(QStringLiteral("share.png")), platform::localizedString("share"), this);
    m_redoAction = new QAction(artwork::image(QStringLiteral("undo_right_gray.png")), platform::localizedString("redo"), this);
    // Ctrl+Y as well: the standard redo keys of some desktops are Ctrl+Shift+Z only.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    m_redoAction->setShortcuts(redoKeys);
    m_undoAction = new QAction(artwork::image(QStringLiteral("undo_left_gray.png")), platform::localizedString("undo"), this);
    m_undoAction->setShortcut(QKeySequence::Undo);
    // Nothing to undo or redo yet.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    connect(m_closeAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::backBarItemAction);
    connect(m_saveAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::checkBarItemAction);
    connect(m_shareAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::shareBarItemAction);
    connect(m_redoAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::undo_right_Btn_BarItemAction);
    connect(m_undoAction, &QAction::triggered, this, &DeepFillEditPhotoViewController::undo_left_Btn_BarItemAction);
    for (QAction* action : {m_closeAction, m_saveAction, m_shareAction, m_redoAction, m_undoAction})
        addAction(action);
}

void DeepFillEditPhotoViewController::viewDidLoad(const EditorOpening& opening)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_opening = opening;
    m_opening.photo = QImage();
    m_reopenedEditUnsaved = opening.restoreHistory;
    createPhotoView(opening);
    m_document->open(opening.photo, opening.restoreHistory, opening.origin);

    const auto alertProvider = [this] { return alerts(); };
    m_tools = new ToolController(this, m_drawView, m_scrollView, m_document);
    m_repairs = new RepairController(this, m_document, m_drawView, m_tools, alertProvider);
    m_repairs->session()->setMaxResolution(opening.maxResolution);
    m_saveShare = new SaveShareController(this, m_document, alertProvider);
    SaveShareController::Opening saving;
    saving.photoPath = opening.photoPath;
    saving.libraryFolder = opening.libraryFolder;
    saving.transparency = opening.transparency;
    if (!opening.transparency.isNull())
        saving.openedOverWhite = opening.photo;
    m_saveShare->setOpening(saving);

    createCompareButton();
    createViewActions();
    createKeys();
    connectParts();
    updateHistoryActions();
    prepareComparison();
    updateSaveAction();

    // The one place the reduced size is said: edits are made on fewer pixels than the photo has.
    const PhotoOrigin& origin = m_document->photoOrigin();
    if (origin.isKnown() && m_document->isReopened() && !fullsize::unchangedSince(origin))
        showPhotoNote(platform::localizedString("originalPhotoUnavailable")
                          .arg(QFileInfo(origin.path).fileName())
                          .arg(origin.workingSize.width())
                          .arg(origin.workingSize.height()));
    else if (origin.isKnown() && origin.size != origin.workingSize)
        showPhotoNote(platform::localizedString("editedReducedNote")
                          .arg(origin.workingSize.width())
                          .arg(origin.workingSize.height())
                          .arg(origin.size.width())
                          .arg(origin.size.height()));
}

QLabel* DeepFillEditPhotoViewController::photoNote() const
{
    return m_photoNote;
}

void DeepFillEditPhotoViewController::showPhotoNote(const QString& text)
{
    if (!m_photoNote) {
        m_photoNote = new QLabel(this);
        m_photoNote->setObjectName(QStringLiteral("photoNote"));
        m_photoNote->setTextFormat(Qt::PlainText);
        m_photoNote->setWordWrap(true);
        m_photoNote->setAlignment(Qt::AlignCenter);
        m_photoNote->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_photoNote->setStyleSheet(QStringLiteral(
            "background: rgba(0, 0, 0, 190); color: white; font-size: 12px; border-radius: 6px; padding: 4px 10px;"));
    }
    m_photoNote->setText(text);
    m_photoNote->setAccessibleName(text);
    placePhotoNote();
    m_photoNote->show();
    m_photoNote->raise();
    // Long enough to read; a later note starts its own time.
    QTimer::singleShot(8000, m_photoNote, [note = m_photoNote.data(), text] {
        if (note->text() == text)
            note->deleteLater();
    });
}

void DeepFillEditPhotoViewController::placePhotoNote()
{
    if (!m_photoNote)
        return;
    // Between the compare button's corners, under the top bar.
    const int room = std::max(120, width() - 160);
    m_photoNote->setMaximumWidth(room);
    m_photoNote->adjustSize();
    m_photoNote->move((width() - m_photoNote->width()) / 2, 20);
}

void DeepFillEditPhotoViewController::createPhotoView(const EditorOpening& opening)
{
    m_scrollView = new EditorScrollView(this);
    m_scrollView->setAccessibleName(platform::localizedString("photo"));
    m_scrollView->viewport()->setAccessibleName(platform::localizedString("photo"));
    m_scrollView->setGeometry(rect());
    auto* scene = new QGraphicsScene(m_scrollView);
    scene->setBackgroundBrush(Qt::black);
    m_scrollView->setScene(scene);

    m_containerView = new DeepFillSuperOverView;
    m_containerView->resize(width() + 150, height());
    m_proxy = scene->addWidget(m_containerView);

    m_imageView = new PhotoImageView(m_containerView);
    m_imageView->setImage(opening.photo);
    m_imageView->show();  // the container is already on screen
    m_drawView = new TouchDrawView(m_containerView);
    m_drawView->setSourceImage(opening.photo);
    m_drawView->setZoomScaleProvider([this] { return m_scrollView->zoomScale(); });
    // The canvas lives in the zoomable scene, outside this screen's widget tree: it gets the
    // window and the mapping through the zoom from here.
    m_drawView->setLoupeHost([this] { return window(); },
                             [this](QPointF inContainer) { return containerToWindow(inContainer); });
    m_drawView->setPreviewCentreProvider([this] {
        const QPointF inContainer =
            m_proxy->mapFromScene(m_scrollView->mapToScene(m_scrollView->viewport()->rect().center()));
        return m_drawView->mapFromParent(inContainer);
    });
    m_drawView->setEnabled(false);  // no tool chosen yet
    m_drawView->canvas().appendBaseEntry();
    m_drawView->setDelegate(this);
    m_containerView->setDrawView(m_drawView);
    m_drawView->show();
    arrangeImageViewAndDrawView();
}

void DeepFillEditPhotoViewController::createCompareButton()
{
    m_contrastPhotoButton = new QToolButton(this);
    m_contrastPhotoButton->setAutoRaise(true);
    m_contrastPhotoButton->setIconSize(QSize(26, 26));
    m_contrastPhotoButton->setToolTip(platform::localizedString("compareHint"));
    m_contrastPhotoButton->setAccessibleName(platform::localizedString("compare"));
    // A dark disc with a light ring: the white mark stays visible over black margins and over a
    // bright sky alike.
    m_contrastPhotoButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(20, 20, 20, 170); border: 1px solid rgba(255, 255, 255, 200);"
        " border-radius: 20px; padding: 4px; }"
        "QToolButton:pressed { background: rgba(0, 160, 200, 200); }"));
    placeContrastButton();
    m_contrastPhotoButton->setIcon(artwork::image(QStringLiteral("contrast_photo.png"), Qt::white));
    connect(m_contrastPhotoButton, &QToolButton::pressed, this,
            &DeepFillEditPhotoViewController::contrast_photoButtonTouchDownAction);
    connect(m_contrastPhotoButton, &QToolButton::released, this,
            &DeepFillEditPhotoViewController::contrast_photoButtonTouchUpsideAction);
}

void DeepFillEditPhotoViewController::createViewActions()
{
    // The keys of a photo viewer, also on the menus: the bare keys for one hand on the mouse, the
    // Ctrl ones where desktops put them.
    const auto viewAction = [this](const char* key, QList<QKeySequence> keys, auto slot) {
        auto* action = new QAction(platform::localizedString(key), this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomInKeys << QKeySequence(Qt::Key_Plus) << QKeySequence(Qt::Key_Equal);
    QList<QKeySequence> zoomOutKeys = QKeySequence::keyBindings(QKeySequence::ZoomOut);
    zoomOutKeys << QKeySequence(Qt::Key_Minus);
    m_zoomInAction = viewAction("menuZoomIn", zoomInKeys, [this] { m_scrollView->zoomIn(); });
    m_zoomOutAction = viewAction("menuZoomOut", zoomOutKeys, [this] { m_scrollView->zoomOut(); });
    m_fitAction = viewAction("menuFit", {QKeySequence(Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_0)},
                             [this] { m_scrollView->resetZoom(); });
    m_actualSizeAction = viewAction("menuActualSize", {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { showActualSize(); });
    m_compareAction = viewAction("menuCompare", {}, [this](bool on) {
        if (on)
            contrast_photoButtonTouchDownAction();
        else
            contrast_photoButtonTouchUpsideAction();
    });
    m_compareAction->setCheckable(true);
    m_clearMarksAction = viewAction("menuClearMarks", {QKeySequence(Qt::Key_Delete)}, [this] { clearAllMaskItem(); });
}

void DeepFillEditPhotoViewController::createKeys()
{
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this, slot);
        s->setContext(Qt::WidgetWithChildrenShortcut);
    };
    // Keys a desktop user reaches for: GO and done with Enter, the results with the arrow keys,
    // Esc to stop a run or drop the results (here, while the back action that otherwise owns Esc
    // waits) or back to the tool groups.
    m_cancelRunShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        if (m_repairs->isRunning() || m_repairs->quickRepair()->isRunning())
            m_repairs->cancel();
        else
            m_repairs->discardResults();
    });
    m_cancelRunShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    m_cancelRunShortcut->setEnabled(false);
    const auto enter = [this] {
        if (isRepairRunning())
            return;
        if (m_repairs->resultBar())
            doneButtonAction();
        else if (m_tools->toolGroup() == ToolGroup::RemoveObjects)
            goBarItemAction();
    };
    shortcut(QKeySequence(Qt::Key_Return), enter);
    shortcut(QKeySequence(Qt::Key_Enter), enter);
    shortcut(QKeySequence(Qt::Key_Right), [this] { m_repairs->tryAnother(); });
    shortcut(QKeySequence(Qt::Key_Tab), [this] { m_repairs->tryAnother(); });
    shortcut(QKeySequence(Qt::Key_Left), [this] { m_repairs->previousResult(); });
}

void DeepFillEditPhotoViewController::connectParts()
{
    // The photo view and the canvas show what the document holds.
    connect(m_document, &EditDocument::currentImageChanged, this, [this](const QImage& image) {
        m_imageView->setImage(image);
        m_drawView->setSourceImage(image);
    });
    connect(m_document, &EditDocument::canUndoChanged, this, &DeepFillEditPhotoViewController::updateHistoryActions);
    connect(m_document, &EditDocument::canRedoChanged, this, &DeepFillEditPhotoViewController::updateHistoryActions);
    connect(m_document, &EditDocument::historyImageWritten, this, [this] {
        if (m_delegate)
            m_delegate->currentImageHasEditedByVellumo();
    });
    connect(m_document, &EditDocument::historyWriteFailed, this,
            &DeepFillEditPhotoViewController::presentHistoryWriteFailure);

    connect(m_scrollView, &EditorScrollView::zoomChanged, this, [this] { scrollViewDidZoomOrEndDragging(); });
    connect(m_scrollView, &EditorScrollView::scrollEnded, this, [this] { scrollViewDidZoomOrEndDragging(); });
    connect(m_scrollView, &EditorScrollView::tapped, this, &DeepFillEditPhotoViewController::tapGestureRecognizerAction);

    connect(m_tools, &ToolController::goRequested, this, &DeepFillEditPhotoViewController::goBarItemAction);
    connect(m_repairs, &RepairController::busyChanged, this, [this](bool busy) {
        m_cancelRunShortcut->setEnabled(busy);
        updateHistoryActions();
    });
    connect(m_repairs, &RepairController::resultsShownChanged, this,
            &DeepFillEditPhotoViewController::setBarsHidden);
    connect(m_repairs, &RepairController::runFinished, this, &DeepFillEditPhotoViewController::repairRunFinished);
    connect(m_document, &EditDocument::modifiedChanged, this, &DeepFillEditPhotoViewController::updateSaveAction);
    connect(m_saveShare, &SaveShareController::saveFinished, this, [this](bool ok) {
        if (ok)
            m_reopenedEditUnsaved = false;
        updateSaveAction();
        emit saveFinished(ok);
    });
    connect(m_saveShare, &SaveShareController::saveNotice, this, &DeepFillEditPhotoViewController::showPhotoNote);
    connect(m_saveShare, &SaveShareController::reviewRequested, this,
            &DeepFillEditPhotoViewController::reviewRequested);
}

std::optional<QPointF> DeepFillEditPhotoViewController::photoPointAtViewCentre() const
{
    if (!m_imageView || m_imageView->width() <= 0 || m_imageView->height() <= 0)
        return std::nullopt;
    const QPointF centre = m_scrollView->mapToScene(m_scrollView->viewport()->rect().center());
    const QRectF frame = m_imageView->geometry();
    return QPointF((centre.x() - frame.x()) / frame.width(), (centre.y() - frame.y()) / frame.height());
}

void DeepFillEditPhotoViewController::arrangeImageViewAndDrawView(std::optional<QPointF> focus)
{
    const QSizeF screen(width(), height());
    // Laid out again on every resize: the part of the photo in view stays, at the same zoom.
    const EditorLayout layout = arrangeImageView(m_imageView->image().size(), screen, EditorToolbar::kHeight);
    m_containerView->resize(layout.containerSize.toSize());
    m_imageView->setGeometry(layout.imageViewFrame.toRect());
    m_drawView->setGeometry(m_imageView->geometry());
    m_drawView->raise();

    m_scrollView->scene()->setSceneRect(QRectF(QPointF(0, 0), layout.containerSize));
    m_scrollView->setMinimumZoom(actualSizeZoom());
    const QRectF frame = layout.imageViewFrame;
    if (focus && m_scrollView->zoomScale() > 1.0)
        m_scrollView->centerOn(frame.x() + focus->x() * frame.width(), frame.y() + focus->y() * frame.height());
    else
        m_scrollView->centerOn(m_scrollView->scene()->sceneRect().center());
}

double DeepFillEditPhotoViewController::actualSizeZoom() const
{
    if (!m_imageView || m_imageView->width() <= 0)
        return 1.0;
    return m_imageView->image().width() / (m_imageView->width() * std::max(1.0, devicePixelRatioF()));
}

void DeepFillEditPhotoViewController::showActualSize()
{
    m_scrollView->setZoomScale(actualSizeZoom(), m_scrollView->viewport()->rect().center());
}

QPointF DeepFillEditPhotoViewController::containerToWindow(QPointF inContainer) const
{
    const QPoint inViewport = m_scrollView->mapFromScene(m_proxy->mapToScene(inContainer));
    return QPointF(m_scrollView->viewport()->mapTo(window(), inViewport));
}

QSizeF DeepFillEditPhotoViewController::getNewImageSize(QSizeF size) const
{
    return m_repairs->getNewImageSize(size);
}

bool DeepFillEditPhotoViewController::isRepairRunning() const
{
    return m_repairs && m_repairs->isRunning();
}

void DeepFillEditPhotoViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_loaded)
        return;
    // What is in view is taken before the view takes its new size.
    const std::optional<QPointF> focus = photoPointAtViewCentre();
    m_scrollView->setGeometry(rect());
    arrangeImageViewAndDrawView(focus);
    placeContrastButton();
    placePhotoNote();
    m_tools->placeIn(size());
    m_repairs->placeIn(size());
}

void DeepFillEditPhotoViewController::keyPressEvent(QKeyEvent* event)
{
    // Holding Space compares, like holding the compare button.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        contrast_photoButtonTouchDownAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DeepFillEditPhotoViewController::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        contrast_photoButtonTouchUpsideAction();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void DeepFillEditPhotoViewController::placeContrastButton()
{
    if (m_contrastPhotoButton) {
        // At the far end of the reading direction, as the bar's buttons.
        const int x = layoutDirection() == Qt::RightToLeft ? 20 : width() - 60;
        m_contrastPhotoButton->setGeometry(x, 20, 40, 40);
        m_contrastPhotoButton->raise();
    }
}

void DeepFillEditPhotoViewController::scrollViewDidZoomOrEndDragging()
{
    m_drawView->update();
    m_tools->showAssistanceBar();
}

void DeepFillEditPhotoViewController::setBarsHidden(bool hidden)
{
    m_barsHidden = hidden;
    m_tools->toolbar()->setVisible(!hidden);
    emit barsHiddenChanged(hidden);
}

void DeepFillEditPhotoViewController::tapGestureRecognizerAction()
{
    if (m_barsHidden)
        setBarsHidden(false);
    m_tools->tapped();
}

platform::AlertPresenter* DeepFillEditPhotoViewController::alerts()
{
    if (m_alerts)
        return m_alerts;
    if (!m_defaultAlerts)
        m_defaultAlerts = std::make_unique<platform::DialogAlertPresenter>(window());
    return m_defaultAlerts.get();
}

QString DeepFillEditPhotoViewController::undoButtonImage() const
{
    return m_document->canUndo() ? QStringLiteral("undo_left_white") : QStringLiteral("undo_left_gray");
}

QString DeepFillEditPhotoViewController::redoButtonImage() const
{
    return m_document->canRedo() ? QStringLiteral("undo_right_white") : QStringLiteral("undo_right_gray");
}

void DeepFillEditPhotoViewController::updateHistoryActions()
{
    // As an undo stack's actions: enabled by what the history holds; a repair on its way or its
    // results on show hold both, since either would change the photo under the request.
    const bool busy = m_repairs && m_repairs->isBusy();
    m_undoAction->setEnabled(!busy && m_document->canUndo());
    m_redoAction->setEnabled(!busy && m_document->canRedo());
    m_undoAction->setIcon(artwork::image(undoButtonImage()));
    m_redoAction->setIcon(artwork::image(redoButtonImage()));
}

void DeepFillEditPhotoViewController::updateSaveAction()
{
    // The photo as opened, or a state saved already, would only be written again as another
    // copy ("-edited-2", "-3", ...) of the same picture. A reopened edit may never have been
    // saved: it is offered until this screen saves it.
    const bool somethingToSave = m_document->isModified() || m_reopenedEditUnsaved;
    m_saveAction->setEnabled(somethingToSave);
    // Disabled, it says why (an empty tip is the action's text).
    m_saveAction->setToolTip(somethingToSave ? QString() : platform::localizedString("nothingToSave"));
}

void DeepFillEditPhotoViewController::setUndoLeftEnabled()
{
    updateHistoryActions();
}

void DeepFillEditPhotoViewController::undo_left_Btn_BarItemAction()
{
    if (m_repairs->isBusy())
        return;
    if (m_document->undo())
        m_drawView->clean();
}

void DeepFillEditPhotoViewController::undo_right_Btn_BarItemAction()
{
    if (m_repairs->isBusy())
        return;
    if (m_document->redo())
        m_drawView->clean();
}

void DeepFillEditPhotoViewController::contrast_photoButtonTouchDownAction()
{
    qCInfo(lcEditor).noquote() << "touch down....\n";
    const QString path = comparisonPath();
    if (!platform::isPlainFile(path) || m_imageView->isComparing())
        return;
    // Only what shows changes: the document, and all that reads it, keeps the edit. An
    // undecodable file shows nothing while held. The file is decoded again only when it changed:
    // a large photo takes a second or two, and the button must answer at once.
    const ComparisonStamp stamp = comparisonStamp(path);
    if (stamp != m_comparisonStamp) {
        m_comparison = platform::imageFromPlainFile(path);
        m_comparisonStamp = stamp;
    }
    m_imageView->holdComparison(m_comparison);
}

QString DeepFillEditPhotoViewController::comparisonPath()
{
    return QDir(platform::documentsDirectory()).filePath(platform::kCurrentOriginalImageName);
}

DeepFillEditPhotoViewController::ComparisonStamp DeepFillEditPhotoViewController::comparisonStamp(const QString& path)
{
    // The file is replaced by a rename when it changes: a new inode, whatever its time and size.
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_ino), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            qint64(status.st_size)};
}

void DeepFillEditPhotoViewController::prepareComparison()
{
    // Decoded off the main thread while the person looks at the photo, so that the first press
    // of compare shows it at once too.
    const QString path = comparisonPath();
    if (!platform::isPlainFile(path))
        return;
    const QPointer<DeepFillEditPhotoViewController> self(this);
    platform::dispatchGlobal([self, path] {
        const ComparisonStamp stamp = comparisonStamp(path);
        const QImage image = platform::imageFromPlainFile(path);
        platform::dispatchMain(QCoreApplication::instance(), [self, stamp, image] {
            if (self && self->m_comparisonStamp == ComparisonStamp{} && !image.isNull()) {
                self->m_comparison = image;
                self->m_comparisonStamp = stamp;
            }
        });
    });
}

void DeepFillEditPhotoViewController::contrast_photoButtonTouchUpsideAction()
{
    qCInfo(lcEditor).noquote() << "touch upinside...\n";
    if (m_compareAction->isChecked()) {
        const QSignalBlocker quiet(m_compareAction);
        m_compareAction->setChecked(false);
    }
    m_imageView->releaseComparison();
}

void DeepFillEditPhotoViewController::checkBarItemAction()
{
    // Saving never replaces a file (each save is a new one in the library) and says where it
    // wrote: it goes at once, as Ctrl+S does in a desktop program.
    if (m_saveAction->isEnabled() && !m_saveShare->isSaving())
        m_saveShare->save();
}

void DeepFillEditPhotoViewController::shareBarItemAction()
{
    m_saveShare->share();
}

void DeepFillEditPhotoViewController::backBarItemAction()
{
    if (!isEnabled())
        return;  // already on the way out, waiting for the save
    m_repairs->cancel();  // nothing of a run may arrive once the screen is left
    // The history's list file is what reopens this edit at the next start.
    m_document->saveHistoryToDisk();
    // The panels go only when the screen really goes: Cancel keeps everything as it was.
    const auto leave = [this] {
        m_tools->removePanels();
        emit leaveRequested();
    };
    if (!m_document->isModified()) {
        leave();
        return;
    }
    const auto saveThenLeave = [this, leave] {
        // The screen goes once the photo is written: a save that fails says so and the screen
        // stays, with the edit, until the person leaves without saving.
        setEnabled(false);
        m_saveShare->save(SaveShareController::Purpose::Leave, [this, leave](bool saved) {
            setEnabled(true);
            if (saved)
                leave();
            else
                emit leaveCancelled();
        });
    };
    alerts()->present({platform::localizedString("alert"), platform::localizedString("alertSavePhotoString"),
                       {{platform::localizedString("save"), platform::AlertAction::Style::Default, saveThenLeave},
                        {platform::localizedString("notSave"), platform::AlertAction::Style::Destructive, leave},
                        {platform::localizedString("cancel"), platform::AlertAction::Style::Cancel,
                         [this] { emit leaveCancelled(); }}}});
}

void DeepFillEditPhotoViewController::presentHistoryWriteFailure()
{
    const QString folder = QDir::toNativeSeparators(DeepFillUndoImagesQueue::documentsDirectory());
    alerts()->present({platform::localizedString("historyNotSavedTitle"),
                       platform::localizedString("historyNotSaved").arg(folder),
                       {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
}

void DeepFillEditPhotoViewController::goBarItemAction()
{
    m_repairs->go();
}

void DeepFillEditPhotoViewController::adjustLeftButtonAction()
{
    m_repairs->previousResult();
}

void DeepFillEditPhotoViewController::adjustButtonAction()
{
    m_repairs->tryAnother();
}

void DeepFillEditPhotoViewController::doneButtonAction()
{
    m_repairs->done();
}

void DeepFillEditPhotoViewController::smartRemoveButtonAction(ToolBarButton*)
{
    m_tools->enterGroup(ToolGroup::RemoveObjects);
}

void DeepFillEditPhotoViewController::removeLinesButtonAction(ToolBarButton*)
{
    m_tools->enterGroup(ToolGroup::RemoveLines);
}

void DeepFillEditPhotoViewController::backBarButtonItemAction(ToolBarButton*)
{
    m_tools->leaveGroup();
}

void DeepFillEditPhotoViewController::moveBarItemAction(ToolBarButton* sender)
{
    if (sender)
        m_tools->selectMoveTool();
    else
        m_tools->enterMoveModeQuietly();
}

void DeepFillEditPhotoViewController::drawBarItemAction(ToolBarButton*)
{
    m_tools->selectTool(Tool::Brush);
}

void DeepFillEditPhotoViewController::rubberBarItemAction(ToolBarButton*)
{
    m_tools->selectTool(Tool::Eraser);
}

void DeepFillEditPhotoViewController::smartMarkBarItemAction(ToolBarButton*)
{
    m_tools->selectTool(Tool::SmartMark);
}

void DeepFillEditPhotoViewController::removeLine_moveBarItemAction(ToolBarButton*)
{
    m_tools->selectMoveTool();
}

void DeepFillEditPhotoViewController::removeStraightLineButtonAction(ToolBarButton*)
{
    m_tools->selectTool(Tool::StraightLine);
}

void DeepFillEditPhotoViewController::removeCurveLineButtonAction(ToolBarButton*)
{
    m_tools->selectTool(Tool::CurveLine);
}

void DeepFillEditPhotoViewController::sizeValueChanged(float size, std::uint64_t type)
{
    m_tools->sizeValueChanged(size, type);
}

void DeepFillEditPhotoViewController::setBrushSizeViewHiddenTimerFire()
{
    m_tools->setBrushSizeViewHiddenTimerFire();
}

void DeepFillEditPhotoViewController::previousMaskItem()
{
    m_tools->previousMaskItem();
}

void DeepFillEditPhotoViewController::nextMaskItem()
{
    m_tools->nextMaskItem();
}

void DeepFillEditPhotoViewController::clearAllMaskItem()
{
    m_tools->clearAllMaskItem();
}

void DeepFillEditPhotoViewController::grabcutMaskReady(const std::vector<QPointF>& points)
{
    m_tools->grabcutMaskReady(points);
}

void DeepFillEditPhotoViewController::performQuickRepairImageComplete(const QImage& crop,
                                                                      const imaging::RepairMask& mask, QRectF rect)
{
    m_repairs->quickRepairLine(crop, mask, rect);
}

void DeepFillEditPhotoViewController::cuttedImageForGrabcut(const QImage& crop, QPointF origin,
                                                            const std::vector<Line>& lines)
{
    m_tools->cuttedImageForGrabcut(crop, origin, lines);
}
