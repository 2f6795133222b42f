#pragma once

#include "core/painting/TouchDrawCanvas.h"
#include "core/smartmark/Bridge2OpenCV.h"
#include "ui/painting/ToolPanels.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EditDocument;
class EditorScrollView;
class EditorToolbar;
class ToolBarButton;
class TouchDrawView;
class QAction;
class QActionGroup;
class QTimer;
class QWidget;

// The face of the bottom toolbar: the two tool groups to choose from, or one group's tools.
enum class ToolGroup { None, RemoveObjects, RemoveLines };
// What the brush size panel sets; the numbers are the panel's.
enum class BrushPanelType : std::uint64_t { Brush = 0, Eraser = 1, SmartMark = 2 };
// The line tools' guide; the numbers are the canvas's removeLineType.
enum class LineShape : std::uint64_t { Straight = 0, Curved = 1 };

// The bottom toolbar and what it chooses: the tool group on show, the tool (one checkable action
// per tool, exclusive within its group), and what follows from the tool: the canvas's mode, panning
// or drawing, the option panels of each group and the smart-mark bridge. It also answers the
// panels and the bridge: brush sizes, stepping through and clearing marks, and a GrabCut outline
// turned into a mark.
class ToolController : public QObject,
                       public DeepFillSetBrushSizeProtocol,
                       public DeepFillAssitanceFunctionViewDelegate,
                       public Bridge2OpenCVDelegate
{
    Q_OBJECT

public:
    // The toolbar and panels are made children of screen; the canvas and the scroll view are the
    // screen's. document gives the photo that smart mark cuts its object from.
    ToolController(QWidget* screen, TouchDrawView* canvas, EditorScrollView* scrollView, const EditDocument* document);
    ~ToolController() override;

    EditorToolbar* toolbar() const { return m_toolbar; }
    ToolGroup toolGroup() const { return m_group; }
    Tool tool() const;
    BrushPanelType brushPanelType() const { return m_brushPanelType; }
    LineShape lineShape() const { return m_lineShape; }

    QAction* removeObjectsAction() const { return m_removeObjectsAction; }
    QAction* removeLinesAction() const { return m_removeLinesAction; }
    QAction* backAction() const { return m_backAction; }
    // The action of tool; the move tool's of the face on show (the object group's on the main face).
    QAction* toolAction(Tool tool) const;
    QActionGroup* removeToolActions() const { return m_removeToolActions; }
    QActionGroup* lineToolActions() const { return m_lineToolActions; }
    // [ and ]: the brush and eraser size a step down or up, the size panel showing it.
    QAction* smallerBrushAction() const { return m_smallerBrushAction; }
    QAction* largerBrushAction() const { return m_largerBrushAction; }

    // The toolbar's item lists, a null item being a flexible space.
    const QList<QWidget*>& mainToolbarItems() const { return m_mainItems; }
    const QList<QWidget*>& smartRemoveToolbarItems() const { return m_removeObjectsItems; }
    const QList<QWidget*>& removeLinesToolbarItems() const { return m_removeLinesItems; }
    const QList<QWidget*>& currentToolbarItems() const;

    DeepFillSetBrushSizeView* brushSizeView() const { return m_brushSizeView; }
    DeepFillSetRemoveLineWidthView* lineWidthView() const { return m_lineWidthView; }
    DeepFillAssitanceFunctionView* assistanceBar() const { return m_assistanceBar; }
    Bridge2OpenCV* smartMarkBridge() const { return m_bridge.get(); }

    // A press on a tool group of the main face: its button turns cyan, a moment later the group's
    // toolbar slides in with move and zoom selected, and its panels are made once it is in place.
    void enterGroup(ToolGroup group);
    // Back to the main face: the marks and both groups' panels go.
    void leaveGroup();
    // R and W: group from the main face or from the other group (whose marks go, as on leaving).
    void switchToGroup(ToolGroup group);
    // Chooses tool as a click on its button does (in the group on show).
    void selectTool(Tool tool);
    // Move and zoom of the group on show, with its button.
    void selectMoveTool();
    // Move and zoom without a change of the toolbar's look: the result bar covers the toolbar.
    void enterMoveModeQuietly();
    // After the result bar: the tool chosen in the toolbar works again (the brush stays the brush),
    // without its size panel.
    void resumeChosenTool();
    // A repair runs or its results show: the groups and tools wait, so that nothing changes the
    // canvas or the face under it.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The toolbar and the panels over the bottom of a screen of this size.
    void placeIn(QSize screen);
    static constexpr int kPanelHeight = 50;
    enum class PanelRow { AboveToolbar, AboveAssistanceBar };
    // Where the panels of a row sit on a screen of this size, the toolbar at rest.
    static QRect panelFrame(QSize screen, PanelRow row);
    // A tap on the photo: the size and width panels go, the assistance bar may show.
    void tapped();
    // A zoom or a scroll ended: the assistance bar may show.
    void showAssistanceBar();
    void stepBrushSize(int direction);
    // The panels go for good (leaving the screen).
    void removePanels();

    // The smart-mark hand-over: the canvas's crop of the photo at origin, the stroke in crop pixels.
    void cuttedImageForGrabcut(const QImage& crop, QPointF origin, const std::vector<Line>& lines);
    // The smart-mark stroke width for a crop: min(w, h) / 15 truncated, at least 10.
    static int smartMarkLineWidth(QSize crop, int* beforeMinimum = nullptr);
    // GO was pressed with the smart-mark tool: its bridge goes (a stopped run brings it back).
    void dropSmartMarkBridge() { m_bridge.reset(); }
    void restoreSmartMarkBridge();

    // DeepFillSetBrushSizeProtocol.
    void sizeValueChanged(float size, std::uint64_t type) override;
    void setBrushSizeViewHiddenTimerFire() override;
    // DeepFillAssitanceFunctionViewDelegate.
    void previousMaskItem() override;
    void nextMaskItem() override;
    void clearAllMaskItem() override;
    void performGoAction() override { emit goRequested(); }
    // Bridge2OpenCVDelegate.
    void grabcutMaskReady(const std::vector<QPointF>& points) override;
    void grabcutFoundNothing(SmartMarkOutcome outcome) override;
    // What smart mark says beside a stroke that found nothing; null or hidden otherwise.
    QLabel* smartMarkMessage() const { return m_smartMarkMessage; }

signals:
    // GO on the assistance bar.
    void goRequested();
    void toolGroupChanged(ToolGroup group);

private:
    void createActions();
    QList<QWidget*> createItems(ToolGroup group);
    ToolBarButton* createBarItemButton(QAction* action, const QString& image, bool cyanTitle);
    ToolBarButton* createBackBarButtonItem();
    void showFace(ToolGroup group);
    void applyTool(QAction* action);
    void updateActionsEnabled();
    void setDrawingEnabled(bool enabled);
    void createPanels(ToolGroup group);
    void setPanelVisible(QWidget* panel, bool visible);

    QWidget* m_screen;
    TouchDrawView* m_canvas;
    EditorScrollView* m_scrollView;
    const EditDocument* m_document;
    EditorToolbar* m_toolbar = nullptr;
    ToolGroup m_group = ToolGroup::None;
    BrushPanelType m_brushPanelType = BrushPanelType::Brush;
    LineShape m_lineShape = LineShape::Straight;
    bool m_busy = false;

    QAction* m_removeObjectsAction = nullptr;
    QAction* m_removeLinesAction = nullptr;
    QAction* m_backAction = nullptr;
    QActionGroup* m_removeToolActions = nullptr;
    QActionGroup* m_lineToolActions = nullptr;
    QAction* m_smallerBrushAction = nullptr;
    QAction* m_largerBrushAction = nullptr;
    QList<QWidget*> m_mainItems;
    QList<QWidget*> m_removeObjectsItems;
    QList<QWidget*> m_removeLinesItems;
    ToolBarButton* m_removeObjectsButton = nullptr;
    ToolBarButton* m_removeLinesButton = nullptr;

    QPointer<DeepFillSetBrushSizeView> m_brushSizeView;
    QPointer<DeepFillSetRemoveLineWidthView> m_lineWidthView;
    QPointer<DeepFillAssitanceFunctionView> m_assistanceBar;
    std::unique_ptr<Bridge2OpenCV> m_bridge;
    QPointer<QLabel> m_smartMarkMessage;
    QTimer* m_smartMarkMessageTimer = nullptr;
    // The last smart-mark stroke's end, in canvas coordinates: where its message shows.
    QPointF m_smartMarkStrokeEnd;
};
