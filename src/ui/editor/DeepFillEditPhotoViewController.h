#pragma once

#include "core/editor/EditDocument.h"
#include "core/smartmark/Bridge2OpenCV.h"
#include "ui/editor/EditorViews.h"
#include "ui/editor/ToolController.h"
#include "ui/painting/TouchDrawView.h"

#include <QAction>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class DeepFillSuperOverView;
class RepairController;
class SaveShareController;
class ToolBarButton;
class QGraphicsProxyWidget;
class QLabel;
class QShortcut;
class QToolButton;
namespace platform {
class AlertPresenter;
}

class DeepFillEditPhotoViewControllerDelegate
{
public:
    virtual ~DeepFillEditPhotoViewControllerDelegate() = default;
    // An edited image was written to the recent-edit store.
    virtual void currentImageHasEditedByVellumo() {}
};

// What the opener hands the editor.
struct EditorOpening
{
    QImage photo;  // upright, transparency composed over white
    QString photoPath;  // its file, for the metadata of a saved copy; empty for a reopened edit
    QImage transparency;  // the photo's alpha (Format_Grayscale8); null when it is opaque
    QString libraryFolder;  // where saving writes
    std::uint64_t maxResolution = 512;  // the device's DeepFill input cap
    bool restoreHistory = false;  // the reopened last edit: its history is read back
    PhotoOrigin origin;  // the photo's file as opened (none for a sample or a reopened edit)
};

// The editing screen of one photo. It lays out the parts and passes input on to them: the edit
// document (the photo, its history, saved or not), which the photo view and the canvas show; the
// tool controller (the toolbar, its tools and panels); the repair controller (GO, the result bar,
// the quick repair of lines); the save and share controller. The screen's own are the view of
// the photo (zoom, compare) and the navigation bar's actions. The screen's operations keep their
// established names here, each handing on to the part that does it.
class DeepFillEditPhotoViewController : public QWidget, public TouchDrawViewDelegate
{
    Q_OBJECT

public:
    static constexpr int kMaximumAlternatives = 9;

    explicit DeepFillEditPhotoViewController(QWidget* parent = nullptr);
    ~DeepFillEditPhotoViewController() override;

    // Builds the screen for the photo in the set-up order; once, before the screen first shows.
    void viewDidLoad(const EditorOpening& opening);
    void setDelegate(DeepFillEditPhotoViewControllerDelegate* delegate) { m_delegate = delegate; }
    // How the screen was opened; the photo itself is the document's (openedImage).
    const EditorOpening& opening() const { return m_opening; }
    // Alerts go through presenter (dialogs of ours otherwise); a test answers them.
    void setAlertPresenter(platform::AlertPresenter* presenter) { m_alerts = presenter; }

    // The parts.
    EditDocument* document() const { return m_document; }
    ToolController* tools() const { return m_tools; }
    RepairController* repairs() const { return m_repairs; }
    SaveShareController* saveShare() const { return m_saveShare; }
    std::shared_ptr<DeepFillUndoImagesQueue> undoImagesQueue() const { return m_document->history(); }
    EditorScrollView* scrollView() const { return m_scrollView; }
    DeepFillSuperOverView* containerView() const { return m_containerView; }
    PhotoImageView* imageView() const { return m_imageView; }
    TouchDrawView* drawView() const { return m_drawView; }
    QToolButton* contrastPhotoButton() const { return m_contrastPhotoButton; }
    // A short note over the top of the photo (how big it is edited and saved, a save that could
    // not use the photo's own file); it goes by itself. Null when none shows.
    QLabel* photoNote() const;
    void showPhotoNote(const QString& text);

    // The photo the document holds: what shows (unless compared), what a repair starts from,
    // what Save and Share write.
    QImage displayedImage() const { return m_document->currentImage(); }
    bool isRepairRunning() const;
    // The navigation bar and the toolbar make way for the result bar.
    bool areBarsHidden() const { return m_barsHidden; }

    // The navigation bar's items, and the actions the menus and keys reach.
    QList<QAction*> leftItems() const { return {m_closeAction}; }
    QList<QAction*> rightItems() const { return {m_saveAction, m_shareAction, m_redoAction, m_undoAction}; }
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }
    QAction* closeAction() const { return m_closeAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* shareAction() const { return m_shareAction; }
    // Zoom in and out, the whole photo, 100 %, compare (held on while checked), clearing the marks.
    QAction* zoomInAction() const { return m_zoomInAction; }
    QAction* zoomOutAction() const { return m_zoomOutAction; }
    QAction* fitAction() const { return m_fitAction; }
    QAction* actualSizeAction() const { return m_actualSizeAction; }
    QAction* compareAction() const { return m_compareAction; }
    QAction* clearMarksAction() const { return m_clearMarksAction; }
    QAction* removeObjectsAction() const { return m_tools->removeObjectsAction(); }
    QAction* removeLinesAction() const { return m_tools->removeLinesAction(); }
    QAction* backToToolGroupsAction() const { return m_tools->backAction(); }
    QAction* smallerBrushAction() const { return m_tools->smallerBrushAction(); }
    QAction* largerBrushAction() const { return m_tools->largerBrushAction(); }
    QActionGroup* removeToolActions() const { return m_tools->removeToolActions(); }
    QActionGroup* lineToolActions() const { return m_tools->lineToolActions(); }
    QAction* toolAction(Tool tool) const { return m_tools->toolAction(tool); }
    // The images that show undo's and redo's availability, as the document tells it.
    QString undoButtonImage() const;
    QString redoButtonImage() const;

    // focus: the photo's point (as fractions of its size) to keep at the view's centre when zoomed
    // in; the whole photo shows otherwise.
    void arrangeImageViewAndDrawView(std::optional<QPointF> focus = std::nullopt);
    // The zoom at which one photo pixel covers one screen pixel ("100 %").
    double actualSizeZoom() const;
    // A point of the photo's container (scene content) in the top-level window, through the
    // zoom and scroll.
    QPointF containerToWindow(QPointF inContainer) const;
    QSizeF getNewImageSize(QSizeF size) const;

    // The screen's operations by their established names.
    void backBarItemAction();
    void checkBarItemAction();
    void shareBarItemAction();
    void undo_left_Btn_BarItemAction();
    void undo_right_Btn_BarItemAction();
    void contrast_photoButtonTouchDownAction();
    void contrast_photoButtonTouchUpsideAction();
    void setUndoLeftEnabled();
    void tapGestureRecognizerAction();
    void goBarItemAction();
    void performGoAction() { goBarItemAction(); }
    void adjustLeftButtonAction();
    void adjustButtonAction();
    void doneButtonAction();
    void smartRemoveButtonAction(ToolBarButton* sender);
    void removeLinesButtonAction(ToolBarButton* sender);
    void backBarButtonItemAction(ToolBarButton* sender = nullptr);
    void moveBarItemAction(ToolBarButton* sender);
    void drawBarItemAction(ToolBarButton* sender);
    void rubberBarItemAction(ToolBarButton* sender);
    void smartMarkBarItemAction(ToolBarButton* sender);
    void removeLine_moveBarItemAction(ToolBarButton* sender);
    void removeStraightLineButtonAction(ToolBarButton* sender);
    void removeCurveLineButtonAction(ToolBarButton* sender);
    void sizeValueChanged(float size, std::uint64_t type);
    void setBrushSizeViewHiddenTimerFire();
    void previousMaskItem();
    void nextMaskItem();
    void clearAllMaskItem();
    void grabcutMaskReady(const std::vector<QPointF>& points);
    // TouchDrawViewDelegate.
    void performQuickRepairImageComplete(const QImage& crop, const imaging::RepairMask& mask, QRectF rect) override;
    void cuttedImageForGrabcut(const QImage& crop, QPointF origin, const std::vector<Line>& lines) override;

signals:
    void leaveRequested();
    // The save prompt of leaving was answered with Cancel, or its save failed: the screen stays.
    void leaveCancelled();
    // The navigation bar and the toolbar hide while the result bar is open.
    void barsHiddenChanged(bool hidden);
    // A repair run handed its result back (shown), or ended without one (model load failure,
    // cancelled).
    void repairRunFinished(bool shown);
    void saveFinished(bool ok);
    void reviewRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void createBarActions();
    void createPhotoView(const EditorOpening& opening);
    void createCompareButton();
    void createViewActions();
    void createKeys();
    void connectParts();
    std::optional<QPointF> photoPointAtViewCentre() const;
    void showActualSize();
    void scrollViewDidZoomOrEndDragging();
    void placeContrastButton();
    void placePhotoNote();
    void setBarsHidden(bool hidden);
    // Undo, redo and their faces follow the document, and wait while a repair is busy.
    void updateHistoryActions();
    // Save is offered only when there is something new to save.
    void updateSaveAction();
    void presentHistoryWriteFailure();
    platform::AlertPresenter* alerts();
    // The photo compare shows, decoded once per version of its file: (inode, modified, size).
    using ComparisonStamp = std::tuple<qint64, qint64, qint64>;
    static QString comparisonPath();
    static ComparisonStamp comparisonStamp(const QString& path);
    void prepareComparison();

    EditDocument* m_document = nullptr;
    ToolController* m_tools = nullptr;
    RepairController* m_repairs = nullptr;
    SaveShareController* m_saveShare = nullptr;
    DeepFillEditPhotoViewControllerDelegate* m_delegate = nullptr;
    EditorOpening m_opening;
    platform::AlertPresenter* m_alerts = nullptr;
    std::unique_ptr<platform::AlertPresenter> m_defaultAlerts;

    EditorScrollView* m_scrollView = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;
    DeepFillSuperOverView* m_containerView = nullptr;
    PhotoImageView* m_imageView = nullptr;
    TouchDrawView* m_drawView = nullptr;
    QToolButton* m_contrastPhotoButton = nullptr;
    QPointer<QLabel> m_photoNote;
    QAction* m_closeAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_shareAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_actualSizeAction = nullptr;
    QAction* m_compareAction = nullptr;
    QAction* m_clearMarksAction = nullptr;
    QShortcut* m_cancelRunShortcut = nullptr;
    bool m_loaded = false;
    bool m_barsHidden = false;
    QImage m_comparison;
    ComparisonStamp m_comparisonStamp;
    // A reopened edit is an edit, saved or not, until this screen saves one state of it.
    bool m_reopenedEditUnsaved = false;
};
