#pragma once

#include "core/editor/EditorGeometry.h"
#include "core/editor/QuickRepair.h"
#include "ui/widgets/CircularProgressView.h"
#include "ui/widgets/ActivityIndicatorView.h"
#include "ui/widgets/BalloonTipView.h"
#include "core/engines/learned/LearnedModels.h"
#include "core/history/DeepFillUndoImagesQueue.h"
#include "ui/painting/ToolPanels.h"
#include "ui/painting/TouchDrawView.h"
#include "core/smartmark/Bridge2OpenCV.h"

#include <QAction>
#include <QTimer>
#include <QDateTime>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditorToolbar;
class RepairSession;
class ReviewRequester;
class ToolBarButton;
class ShareSheet;
namespace platform {
class AlertPresenter;
struct SaveResult;
}
class QActionGroup;
class QShortcut;
class QGraphicsProxyWidget;
class QToolButton;

class DeepFillEditPhotoViewControllerDelegate
{
public:
    virtual ~DeepFillEditPhotoViewControllerDelegate() = default;
    // An edited image was written to the recent-edit store.
    virtual void currentImageHasEditedByVellumo() {}
};

// Shows the working image at its full resolution inside the zoomable container.
class PhotoImageView : public QWidget
{
public:
    explicit PhotoImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The image halved as often as the shown size allows, so that a repaint of a large photo
    // samples no more pixels than it shows.
    const QImage& levelFor(double shownWidth);

    QImage m_image;
    std::vector<QImage> m_levels;
};

// The scroll view: zooms (from the whole photo at 1x to 10x: pinch, Ctrl+wheel, +, -, 0) and pans
// the container.
class EditorScrollView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit EditorScrollView(QWidget* parent = nullptr);
    double zoomScale() const { return m_zoom; }
    // Panning (dragging and plain wheel scrolling) is off while a marking tool draws; zooming by
    // Ctrl+wheel and the keys stays.
    void setPanningEnabled(bool enabled);
    bool isPanningEnabled() const { return m_panning; }
    // Clamped to the zoom limits; keeps the point under `anchor` (viewport coordinates) fixed.
    void setZoomScale(double zoom, QPointF anchor);
    void zoomIn() { setZoomScale(m_zoom * 1.25, viewport()->rect().center()); }
    void zoomOut() { setZoomScale(m_zoom / 1.25, viewport()->rect().center()); }
    // The whole photo, centred.
    void resetZoom();
    // Below 1 only so far that a small photo, enlarged to fit, can be seen at its own pixels.
    void setMinimumZoom(double zoom) { m_minimumZoom = std::min(zoom, kMinimumZoom); }

signals:
    void zoomChanged(double zoom);
    void scrollEnded();
    void tapped();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double m_zoom = 1.0;
    double m_minimumZoom = kMinimumZoom;
    bool m_panning = true;
    QPoint m_pressPosition;
};

// The editing screen of one photo: the working image laid out zoomable with the stroke canvas
// exactly over it, the history, the bar buttons and the compare button, the tool groups of the
// bottom toolbar and the repair requests they lead to.
class DeepFillEditPhotoViewController : public QWidget,
                                        public DeepFillUndoImagesQueueDelegate,
                                        public TouchDrawViewDelegate,
                                        public DeepFillSetBrushSizeProtocol,
                                        public DeepFillAssitanceFunctionViewDelegate,
                                        public Bridge2OpenCVDelegate,
                                        public QuickRepairHost
{
    Q_OBJECT

public:
    explicit DeepFillEditPhotoViewController(QWidget* parent = nullptr);
    ~DeepFillEditPhotoViewController() override;

    // Set by the opener before the screen is shown.
    QImage sourceImage;
    QString openedPhotoPath;  // the photo's file, for its metadata on save; empty for a reopened edit
    // The opened photo's alpha (Format_Grayscale8; null when opaque) and the photo as it was taken
    // in, composed over white: a PNG is saved with the transparency of what its edits left alone.
    QImage sourceTransparency;
    QImage openedImageOverWhite;
    QString libraryFolder;  // where saving writes
    std::uint64_t maxResolution = 512;
    bool isInitUndoQueueFromDisk = false;
    DeepFillEditPhotoViewControllerDelegate* delegate = nullptr;

    QSizeF scaledSize;
    std::unique_ptr<Bridge2OpenCV> b2opcv;
    bool imageEdited = false;
    bool imageSaved = false;
    QImage curImageBackup;

    // Builds the screen in the set-up order; called once, before the screen first shows.
    void viewDidLoad();

    EditorScrollView* scrollView() const { return m_scrollView; }
    DeepFillSuperOverView* containerView() const { return m_containerView; }
    PhotoImageView* imageView() const { return m_imageView; }
    TouchDrawView* drawView() const { return m_drawView; }
    QToolButton* contrastPhotoButton() const { return m_contrastPhotoButton; }
    std::shared_ptr<DeepFillUndoImagesQueue> undoImagesQueue() const { return m_undoImagesQueue; }
    QList<QAction*> leftItems() const { return {m_closeAction}; }
    QList<QAction*> rightItems() const { return {m_saveAction, m_shareAction, m_redoAction, m_undoAction}; }
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }
    QAction* closeAction() const { return m_closeAction; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* shareAction() const { return m_shareAction; }
    // The view's actions, with their keys: zoom in and out, the whole photo, 100 %, compare (held
    // on while checked) and clearing the marks.
    QAction* zoomInAction() const { return m_zoomInAction; }
    QAction* zoomOutAction() const { return m_zoomOutAction; }
    QAction* fitAction() const { return m_fitAction; }
    QAction* actualSizeAction() const { return m_actualSizeAction; }
    QAction* compareAction() const { return m_compareAction; }
    QAction* clearMarksAction() const { return m_clearMarksAction; }
    // [ and ]: the brush and eraser size a step down or up, the size panel showing it.
    QAction* smallerBrushAction() const { return m_smallerBrushAction; }
    QAction* largerBrushAction() const { return m_largerBrushAction; }
    void stepBrushSize(int direction);

    // focus: the photo's point (as fractions of its size) to keep at the view's centre when zoomed
    // in; the whole photo shows otherwise.
    void arrangeImageViewAndDrawView(std::optional<QPointF> focus = std::nullopt);
    std::optional<QPointF> photoPointAtViewCentre() const;
    // The zoom at which one photo pixel covers one screen pixel ("100 %").
    double actualSizeZoom() const;
    void showActualSize();
    // A point of the photo's container (scene content) in the top-level window, through the
    // zoom and scroll.
    QPointF containerToWindow(QPointF inContainer) const;
    QSizeF getNewImageSize(QSizeF size) const;
    // Shows the request's photo with the stored alternative at index; nothing when it cannot be
    // decoded.
    void recompositeImageWithCuttedImage(std::uint64_t index);
    void setUndoLeftEnabled();
    void tapGestureRecognizerAction();

    // Collaborators a test can replace; dialogs of ours otherwise.
    void setAlertPresenter(platform::AlertPresenter* presenter) { m_alerts = presenter; }
    void setShareSheet(ShareSheet* sheet) { m_shareSheet = sheet; }
    void setReviewRequester(ReviewRequester* requester) { m_reviewRequester = requester; }

    QImage displayedImage() const;
    void setDisplayedImage(const QImage& image);

    // Bar actions.
    void backBarItemAction();
    void checkBarItemAction();
    void shareBarItemAction();
    void undo_left_Btn_BarItemAction();
    void undo_right_Btn_BarItemAction();
    void contrast_photoButtonTouchDownAction();
    void contrast_photoButtonTouchUpsideAction();
    // Writes the displayed image to the library on the pool; the write completes even if the
    // screen is left meanwhile.
    void saveDisplayedImage();
    void imageDidFinishSaving(const platform::SaveResult& result);
    // The confirmation after a save: what was written where, and a button that shows the file in
    // the desktop's file manager (savedPath empty: the text only).
    static QWidget* createSavePhotoSuccessfulInfoView(const QString& text, QWidget* parent,
                                                      const QString& savedPath = {});
    static QString savedConfirmationText(const QString& path);
    static void showSaveConfirmation(QWidget* shownIn, const QString& savedPath);
    static void showFileInFolder(const QString& path);
    // Tests see what would be shown instead of a file manager starting.
    static void setFolderOpener(std::function<void(const QString&)> opener);
    // The image names that show undo's and redo's availability.
    QString undoButtonImage() const { return m_undoImage; }
    QString redoButtonImage() const { return m_redoImage; }

    void currentImageHasEdited() override;
    void historyCouldNotBeWritten() override;

    // Repair requests: the state and the runs are the session's; this screen shows them.
    static constexpr int kResultBarTag = 2;
    static constexpr int kPreviousResultButtonTag = 18;
    static constexpr int kTryAnotherButtonTag = 28;
    static constexpr int kMaximumAlternatives = 9;
    RepairSession* repairSession() const { return m_repairSession; }
    void goBarItemAction();
    void performGoAction() override { goBarItemAction(); }
    // Esc, leaving: the run under way stops and the screen is usable again, marks kept.
    void cancelRepair();
    void arrangeAdjustControllerView();
    void adjustLeftButtonAction();
    void adjustButtonAction();
    void doneButtonAction();
    // Esc on the result bar: every result is dropped, the photo shows as before GO and the marks
    // come back for another try. No history step.
    void discardRepairResults();
    // True from the start of an engine run (including its model load) to its hand-back.
    bool isRepairRunning() const;
    QWidget* adjustControllerView() const { return m_adjustControllerView; }
    QToolButton* previousResultButton() const;
    QToolButton* tryAnotherButton() const;
    QToolButton* doneButton() const;
    BalloonTipView* adjustBtnBalloon() const { return m_adjustBtnBalloon; }
    ActivityIndicatorView* activityIndicatorView() const { return m_activityIndicatorView; }
    CircularProgressView* progressView() const { return m_progressView; }

    // Tool groups and tools; the button argument may be null when called internally.
    QList<QWidget*> createMainToolbarItems();
    QList<QWidget*> createSmartRemoveToolbarItems();
    QList<QWidget*> createRemoveLinesToolbarItems();
    ToolBarButton* createBarItemButton(QAction* action, const QString& image, bool cyanTitle);
    ToolBarButton* createBackBarButtonItem();
    // The tool groups and the tools as actions: one checkable action per tool in an exclusive
    // group per tool group, enabled only while its face shows and no repair runs. The faces'
    // buttons trigger them; so do the keys.
    QAction* removeObjectsAction() const { return m_removeObjectsAction; }
    QAction* removeLinesAction() const { return m_removeLinesAction; }
    QAction* backToToolGroupsAction() const { return m_backAction; }
    // The action of tool; the move tool's of the face on show.
    QAction* toolAction(Tool tool) const;
    QActionGroup* removeToolActions() const { return m_removeToolActions; }
    QActionGroup* lineToolActions() const { return m_lineToolActions; }
    // Chooses the tool of action, as a click on its button does.
    void selectTool(QAction* action);
    void smartRemoveButtonAction(ToolBarButton* sender);
    void removeLinesButtonAction(ToolBarButton* sender);
    // The press on a tool group of the main toolbar (its button at mainIndex): the button turns
    // cyan, a moment later the group's toolbar slides in with move and zoom selected, and arrived
    // runs once it is in place, unless the toolbar changed meanwhile.
    void slideInToolGroup(int mainIndex, const QList<QWidget*>& items, QActionGroup* tools,
                          std::function<void()> arrived);
    void backBarButtonItemAction(ToolBarButton* sender = nullptr);
    void moveBarItemAction(ToolBarButton* sender);
    void drawBarItemAction(ToolBarButton* sender);
    void rubberBarItemAction(ToolBarButton* sender);
    void smartMarkBarItemAction(ToolBarButton* sender);
    void removeLine_moveBarItemAction(ToolBarButton* sender);
    void removeStraightLineButtonAction(ToolBarButton* sender);
    void removeCurveLineButtonAction(ToolBarButton* sender);
    EditorToolbar* toolbar() const { return m_toolbar; }
    QList<QWidget*> mainToolbarItems;
    QList<QWidget*> smartRemoveToolbarItems;
    QList<QWidget*> removeLinesToolbarItems;
    QList<QWidget*> currentToolbarItems() const;
    DeepFillSetBrushSizeView* setBrushSizeView() const { return m_setBrushSizeView; }
    DeepFillSetRemoveLineWidthView* setRemoveLineWidthView() const { return m_setRemoveLineWidthView; }
    DeepFillAssitanceFunctionView* assitanceFunctionView() const { return m_assistanceFunctionView; }
    bool areBarsHidden() const { return m_barsHidden; }

    // Panel, canvas and bridge delegates.
    void sizeValueChanged(float size, std::uint64_t type) override;
    void setBrushSizeViewHiddenTimerFire() override;
    void previousMaskItem() override;
    void nextMaskItem() override;
    void clearAllMaskItem() override;
    void cuttedImageForGrabcut(const QImage& crop, QPointF origin, const std::vector<Line>& lines) override;
    void grabcutMaskReady(const std::vector<QPointF>& points) override;
    void performQuickRepairImageComplete(const QImage& crop, const QImage& mask, QRectF rect) override;
    QuickRepair* quickRepair() const { return m_quickRepair; }

    // The smart-mark stroke width for a crop: min(w, h) / 15 truncated, at least 10.
    static int smartMarkLineWidth(QSize crop, int* beforeMinimum = nullptr);

    // QuickRepairHost.
    void setCanvasUserInteractionEnabled(bool enabled) override;
    void setQuickRepairProgressVisible(bool visible) override;
    void setQuickRepairProgress(double fraction) override;
    void quickRepairDidFinish(const QImage& repairedPhoto) override;

signals:
    void leaveRequested();
    // The save prompt of leaving was answered with Cancel: the screen stays.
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
    void scrollViewDidZoomOrEndDragging();
    void placeContrastButton();
    void setUndoImage(const QString& name);
    void setRedoImage(const QString& name);
    void applyReviewRuleNow();
    platform::AlertPresenter* alerts();
    void connectRepairSession();
    void showRepairResult(const QImage& composed);
    // Progress and overlay away: the end of every run, with a result or not.
    void finishRun();
    void endRunWithoutResult();
    void setBarsHidden(bool hidden);
    // Undo and redo wait while a repair runs or its results are being compared: either would
    // change the photo under the request.
    void updateHistoryActionsEnabled();
    void placeToolbarAndPanels();
    void createToolActions();
    void createViewActions();
    void applyTool(QAction* action);
    void updateToolActionsEnabled();
    ToolBarButton* itemAt(const QList<QWidget*>& list, int index) const;
    void setDrawingEnabled(bool enabled);
    void removePanels();
    void startSlideApart();

    EditorScrollView* m_scrollView = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;
    DeepFillSuperOverView* m_containerView = nullptr;
    PhotoImageView* m_imageView = nullptr;
    TouchDrawView* m_drawView = nullptr;
    QToolButton* m_contrastPhotoButton = nullptr;
    std::shared_ptr<DeepFillUndoImagesQueue> m_undoImagesQueue;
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
    QAction* m_smallerBrushAction = nullptr;
    QAction* m_largerBrushAction = nullptr;
    bool m_loaded = false;
    QString m_undoImage = QStringLiteral("undo_left_gray");
    QString m_redoImage = QStringLiteral("undo_right_gray");
    platform::AlertPresenter* m_alerts = nullptr;
    std::unique_ptr<platform::AlertPresenter> m_defaultAlerts;
    ShareSheet* m_shareSheet = nullptr;
    std::unique_ptr<ShareSheet> m_defaultShareSheet;
    ReviewRequester* m_reviewRequester = nullptr;
    std::unique_ptr<ReviewRequester> m_defaultReviewRequester;

    RepairSession* m_repairSession = nullptr;
    QPointer<ActivityIndicatorView> m_activityIndicatorView;
    QPointer<CircularProgressView> m_progressView;
    void showResultCounter();
    void closeResultBar();
    QPointer<QWidget> m_adjustControllerView;
    // The marks and tool of the request on show, for discardRepairResults.
    std::vector<TouchDrawViewMaskObject> m_marksOfRequest;
    Tool m_toolOfRequest = Tool::MoveAndZoom;
    QPointer<BalloonTipView> m_adjustBtnBalloon;
    QTimer m_slideTimer;
    int m_slideTicks = 0;
    int m_slideStartX = 0;

    EditorToolbar* m_toolbar = nullptr;
    QAction* m_removeObjectsAction = nullptr;
    QAction* m_removeLinesAction = nullptr;
    QAction* m_backAction = nullptr;
    QActionGroup* m_removeToolActions = nullptr;
    QActionGroup* m_lineToolActions = nullptr;
    QShortcut* m_cancelRunShortcut = nullptr;
    QPointer<DeepFillSetBrushSizeView> m_setBrushSizeView;
    QPointer<DeepFillSetRemoveLineWidthView> m_setRemoveLineWidthView;
    QPointer<DeepFillAssitanceFunctionView> m_assistanceFunctionView;
    QuickRepair* m_quickRepair = nullptr;
    QPointer<CircularProgressView> m_quickRepairProgressView;
    bool m_barsHidden = false;
};
