#pragma once

#include "editor/EditorGeometry.h"
#include "history/DeepFillUndoImagesQueue.h"

#include <QAction>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class DeepFillSuperOverView;
class TouchDrawView;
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

// The scroll view: zooms (1x to 10x: pinch, Ctrl+wheel, +, -, 0) and pans the container.
class EditorScrollView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit EditorScrollView(QWidget* parent = nullptr);
    double zoomScale() const { return m_zoom; }
    // Clamped to the zoom limits; keeps the point under `anchor` (viewport coordinates) fixed.
    void setZoomScale(double zoom, QPointF anchor);
    void zoomIn() { setZoomScale(m_zoom * 1.25, viewport()->rect().center()); }
    void zoomOut() { setZoomScale(m_zoom / 1.25, viewport()->rect().center()); }
    void resetZoom() { setZoomScale(1.0, viewport()->rect().center()); }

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
    QPoint m_pressPosition;
};

// The editing screen of one photo: the working image laid out zoomable with the stroke canvas
// exactly over it, the history, the bar buttons and the compare button.
class DeepFillEditPhotoViewController : public QWidget, public DeepFillUndoImagesQueueDelegate
{
    Q_OBJECT

public:
    explicit DeepFillEditPhotoViewController(QWidget* parent = nullptr);
    ~DeepFillEditPhotoViewController() override;

    // Set by the opener before the screen is shown.
    QImage sourceImage;
    std::uint64_t maxResolution = 512;
    bool isInitUndoQueueFromDisk = false;
    DeepFillEditPhotoViewControllerDelegate* delegate = nullptr;

    // Repair state (used by the repair requests).
    std::uint64_t currentMaxResolution = 512;
    QImage maskImage;
    QRectF textureRectInOriginalImg;
    QPointF originalPointInCroppedImg;
    QImage curCroppedSourceImg;
    QImage curCroppedMaskImg;
    QSizeF scaledSize;
    std::uint64_t currentAlgorithmType = 0;
    std::vector<QByteArray> saveCurEditedImages;
    qint64 curEditedImageIndex = 0;
    double progress = 0;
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

    void arrangeImageViewAndDrawView();
    QSizeF getNewImageSize(QSizeF size) const
    {
        return ::getNewImageSize(size, currentMaxResolution, currentAlgorithmType);
    }
    void setUndoLeftEnabled();
    QColor getContrastPhotoButtonTintColor();
    void tapGestureRecognizerAction();

    // Bar actions; the repair, save, share and history screens fill them in.
    void backBarItemAction();
    void checkBarItemAction() {}
    void shareBarItemAction() {}
    void undo_left_Btn_BarItemAction() {}
    void undo_right_Btn_BarItemAction() {}

    void currentImageHasEdited() override;

signals:
    void leaveRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scrollViewDidZoomOrEndDragging();
    void placeContrastButton();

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
    bool m_loaded = false;
};
