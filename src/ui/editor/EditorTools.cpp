// The bottom toolbar's three faces (main, object removal, line removal), tool selection with the
// option panels each tool needs, and the hand-overs between canvas, panels and smart-mark bridge.

#include "ui/editor/DeepFillEditPhotoViewController.h"

#include "ui/editor/EditorToolbar.h"
#include "ui/widgets/CircularProgressView.h"
#include "ui/painting/ViewTags.h"
#include "ui/platform/Artwork.h"
#include "core/platform/Logging.h"

#include "core/platform/Localization.h"

#include <QActionGroup>
#include <QShortcut>
#include <QEasingCurve>
#include <QPropertyAnimation>

namespace {

// The spring of the toolbar's entrance: 0.6 s, a little overshoot, as a damping ratio of 0.6 gives.
void springToolbarTo(QWidget* toolbar, QRect frame, std::function<void()> completion)
{
    // Parented to the toolbar, so the animation dies with it.
    auto* animation = new QPropertyAnimation(toolbar, "geometry", toolbar);
    animation->setDuration(600);
    animation->setStartValue(toolbar->geometry());
    animation->setEndValue(frame);
    // OutBack with overshoot 1.1 gives the brief overshoot past the target before settling.
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(1.1);
    animation->setEasingCurve(spring);
    // The completion may be empty; it runs only if the animation reaches its end.
    QObject::connect(animation, &QPropertyAnimation::finished, toolbar, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    // The animation deletes itself once stopped.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void DeepFillEditPhotoViewController::createToolActions()
{
    // Each action's object name is its title key; createBarItemButton passes it on, so button and
    // action show the same localized text. Shortcuts fire only while focus is within this editor's
    // widget.
    const auto makeAction = [this](const char* titleKey, QKeySequence keys) {
        auto* action = new QAction(platform::localizedString(titleKey), this);
        action->setObjectName(QString::fromLatin1(titleKey));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_removeObjectsAction = makeAction(QT_TRID_NOOP("smartRemove"), QKeySequence(Qt::Key_R));
    m_removeLinesAction = makeAction(QT_TRID_NOOP("lineRemove"), QKeySequence(Qt::Key_W));
    m_backAction = new QAction(platform::localizedString("back"), this);
    m_backAction->setObjectName(QStringLiteral("back"));
    m_backAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_backAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_backAction);
    // Shortcut triggers pass no sender button.
    connect(m_removeObjectsAction, &QAction::triggered, this, [this] { smartRemoveButtonAction(nullptr); });
    connect(m_removeLinesAction, &QAction::triggered, this, [this] { removeLinesButtonAction(nullptr); });
    connect(m_backAction, &QAction::triggered, this, [this] { backBarButtonItemAction(nullptr); });

    // Each group is exclusive, so checking one tool unchecks the rest; data holds the Tool as int,
    // which actionIn and applyTool read back.
    const auto makeTools = [&](std::initializer_list<std::pair<Tool, std::pair<const char*, Qt::Key>>> tools) {
        auto* group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (const auto& [tool, textAndKey] : tools) {
            QAction* action = makeAction(textAndKey.first, QKeySequence(textAndKey.second));
            action->setCheckable(true);
            action->setData(int(tool));
            // The move-and-zoom tools start selected.
            action->setChecked(tool == Tool::MoveAndZoom);
            group->addAction(action);
            // triggered, unlike toggled, also fires when the already checked tool is chosen again;
            // applyTool uses that to show or hide its panel.
            connect(action, &QAction::triggered, this, [this, action] { applyTool(action); });
        }
        return group;
    };
    m_removeToolActions = makeTools({{Tool::MoveAndZoom, {QT_TRID_NOOP("zoom"), Qt::Key_V}},
                                     {Tool::Brush, {QT_TRID_NOOP("brush"), Qt::Key_B}},
                                     {Tool::Eraser, {QT_TRID_NOOP("eraser"), Qt::Key_E}},
                                     {Tool::SmartMark, {QT_TRID_NOOP("smartMark"), Qt::Key_M}}});
    // V exists in both groups; updateToolActionsEnabled keeps at most one group enabled, and a
    // disabled action's shortcut does not fire.
    m_lineToolActions = makeTools({{Tool::MoveAndZoom, {QT_TRID_NOOP("zoom"), Qt::Key_V}},
                                   {Tool::StraightLine, {QT_TRID_NOOP("straightLineRemove"), Qt::Key_L}},
                                   {Tool::CurveLine, {QT_TRID_NOOP("curveLineRemove"), Qt::Key_C}}});
    updateToolActionsEnabled();
}

namespace {

// Linear search by the Tool stored in data; null when the group lacks that tool.
QAction* actionIn(const QActionGroup* group, Tool tool)
{
    for (QAction* action : group->actions())
        if (action->data().toInt() == int(tool))
            return action;
    return nullptr;
}

}  // namespace

QAction* DeepFillEditPhotoViewController::toolAction(Tool tool) const
{
    // The move tool exists in both groups: the one of the face on show, else the object group's.
    const bool linesShown = !removeLinesToolbarItems.isEmpty() && currentToolbarItems() == removeLinesToolbarItems;
    if (QAction* action = actionIn(linesShown ? m_lineToolActions : m_removeToolActions, tool))
        return action;
    // Falls back to the other group for tools only it holds, e.g. Brush while the lines face
    // shows.
    return actionIn(linesShown ? m_removeToolActions : m_lineToolActions, tool);
}

void DeepFillEditPhotoViewController::updateToolActionsEnabled()
{
    // Returns early until createToolActions has built the groups.
    if (!m_removeToolActions)
        return;
    // A repair on its way, its results on show or a quick line repair: the tools wait, so that
    // nothing changes the canvas or the face under the run.
    const bool busy = isRepairRunning() || m_adjustControllerView || (m_quickRepair && m_quickRepair->isRunning());
    if (m_cancelRunShortcut)
        m_cancelRunShortcut->setEnabled(isRepairRunning() || m_adjustControllerView);
    const QList<QWidget*> face = currentToolbarItems();
    // Faces are compared as lists of widget pointers, so only the same list instance set by
    // setItems counts.
    const bool onMain = face == mainToolbarItems;
    m_removeObjectsAction->setEnabled(!busy && onMain);
    m_removeLinesAction->setEnabled(!busy && onMain);
    m_backAction->setEnabled(!busy && !onMain);
    // Each tool group works only on its own face, and only when nothing is busy.
    m_removeToolActions->setEnabled(!busy && face == smartRemoveToolbarItems);
    m_lineToolActions->setEnabled(!busy && face == removeLinesToolbarItems);
}

void DeepFillEditPhotoViewController::selectTool(QAction* action)
{
    // Going through trigger runs applyTool and the group's exclusivity; a null action, as actionIn
    // may return, is ignored.
    if (action)
        action->trigger();
}

ToolBarButton* DeepFillEditPhotoViewController::createBarItemButton(QAction* action, const QString& image,
                                                                    bool cyanTitle)
{
    QString cyan = image;
    // Example: "pen_white.png" gives "pen_cyan.png"; a name without "_white" uses the same image
    // for both looks.
    cyan.replace(QLatin1String("_white"), QLatin1String("_cyan"));
    auto* button = new ToolBarButton(action->objectName(), image, cyan);
    button->bindAction(action);
    // For checkable actions bindAction already set the look from the checked state, so cyanTitle
    // changes nothing for them.
    if (cyanTitle && !action->isCheckable())
        button->setSelectedLook(true);
    return button;
}

ToolBarButton* DeepFillEditPhotoViewController::createBackBarButtonItem()
{
    auto* button = new ToolBarButton(QString(), QStringLiteral("backBarButtonItem.png"),
                                     QStringLiteral("backBarButtonItem.png"));
    // Square 40×40, unlike the 50 px tall titled buttons, since it has no title.
    button->setFixedSize(40, 40);
    button->setToolTip(platform::localizedString("backToToolGroups"));
    button->bindAction(m_backAction);
    // In a right-to-left layout "back" points right.
    if (layoutDirection() == Qt::RightToLeft)
        button->setIcon(QIcon(QPixmap::fromImage(
            artwork::render(QStringLiteral("backBarButtonItem.png"), QSize(96, 96)).mirrored(true, false))));
    return button;
}

QList<QWidget*> DeepFillEditPhotoViewController::createMainToolbarItems()
{
    // The two buttons sit at indexes 2 and 5, the indexes slideInToolGroup and
    // backBarButtonItemAction look them up by; the null pairs become equal stretches around them.
    return {nullptr,
            nullptr,
            createBarItemButton(m_removeObjectsAction, QStringLiteral("smart_remove_white.png"), false),
            nullptr,
            nullptr,
            createBarItemButton(m_removeLinesAction, QStringLiteral("remove_lines_white.png"), false),
            nullptr,
            nullptr};
}

QList<QWidget*> DeepFillEditPhotoViewController::createSmartRemoveToolbarItems()
{
    return {createBackBarButtonItem(),
            nullptr,
            nullptr,
            createBarItemButton(actionIn(m_removeToolActions, Tool::MoveAndZoom), QStringLiteral("resize_white.png"),
                                true),
            nullptr,
            createBarItemButton(toolAction(Tool::Brush), QStringLiteral("pen_white.png"), false),
            nullptr,
            createBarItemButton(toolAction(Tool::Eraser), QStringLiteral("eraser_white.png"), false),
            nullptr,
            createBarItemButton(toolAction(Tool::SmartMark), QStringLiteral("SmartMark_white.png"), false),
            nullptr,
            nullptr};
}

QList<QWidget*> DeepFillEditPhotoViewController::createRemoveLinesToolbarItems()
{
    // Likewise the lines group's own move action, not whichever toolAction would choose.
    QAction* move = actionIn(m_lineToolActions, Tool::MoveAndZoom);
    return {createBackBarButtonItem(),
            nullptr,
            nullptr,
            createBarItemButton(move, QStringLiteral("resize_white.png"), true),
            nullptr,
            createBarItemButton(toolAction(Tool::StraightLine), QStringLiteral("remove_straight_line_white.png"),
                                false),
            nullptr,
            createBarItemButton(toolAction(Tool::CurveLine), QStringLiteral("remove_curve_line_white.png"), false),
            nullptr,
            nullptr};
}

QList<QWidget*> DeepFillEditPhotoViewController::currentToolbarItems() const
{
    // Empty until the toolbar exists.
    return m_toolbar ? m_toolbar->items() : QList<QWidget*>();
}

ToolBarButton* DeepFillEditPhotoViewController::itemAt(const QList<QWidget*>& list, int index) const
{
    // Null for an index out of range, a stretch entry or a widget that is not a ToolBarButton.
    return index >= 0 && index < list.size() ? qobject_cast<ToolBarButton*>(list[index]) : nullptr;
}

void DeepFillEditPhotoViewController::placeToolbarAndPanels()
{
    if (!m_toolbar)
        return;
    // Example: in an 800 px tall editor the toolbar spans y 751 to 799 and the panels y 701 to
    // 750.
    m_toolbar->setGeometry(0, height() - EditorToolbar::kHeight, width(), EditorToolbar::kHeight);
    const QRect panelFrame(0, m_toolbar->y() - 50, width(), 50);
    // All three panels share one frame; applyTool decides which is visible.
    for (QWidget* panel : {static_cast<QWidget*>(m_setBrushSizeView), static_cast<QWidget*>(m_assistanceFunctionView),
                           static_cast<QWidget*>(m_setRemoveLineWidthView)})
        if (panel)
            panel->setGeometry(panelFrame);
}

void DeepFillEditPhotoViewController::slideInToolGroup(int mainIndex, const QList<QWidget*>& items,
                                                      QActionGroup* tools, std::function<void()> arrived)
{
    // The pressed main button turns cyan at once, before the slide.
    if (ToolBarButton* button = itemAt(mainToolbarItems, mainIndex))
        button->setCyanLook(true);
    // items is one of this editor's own lists, read when the slide starts and ends.
    QTimer::singleShot(200, this, [this, items = &items, tools, arrived] {
        if (currentToolbarItems() != mainToolbarItems)
            return;  // a second press meanwhile already entered
        const QRect frame = m_toolbar->geometry();
        // Drops the toolbar to y = height(), just out of view, so the spring raises it into place.
        m_toolbar->move(frame.x(), height());
        m_toolbar->setItems(*items);
        updateToolActionsEnabled();
        // Every entry starts in the move tool, through applyTool, before the spring begins.
        selectTool(actionIn(tools, Tool::MoveAndZoom));
        springToolbarTo(m_toolbar, frame, [this, items, arrived] {
            // arrived runs only if this face is still shown after the 0.6 s spring, e.g. not after
            // back was pressed meanwhile.
            if (currentToolbarItems() == *items)
                arrived();
        });
    });
}

void DeepFillEditPhotoViewController::smartRemoveButtonAction(ToolBarButton*)
{
    slideInToolGroup(2, smartRemoveToolbarItems, m_removeToolActions, [this] {
        // Panels are built on the first arrival only; removePanels clears the pointers on back, so
        // the next entry builds them again.
        if (m_setBrushSizeView)
            return;
        // Uses the toolbar's final y, since arrival follows the spring.
        const QRect panelFrame(0, m_toolbar->y() - 50, width(), 50);
        m_setBrushSizeView = new DeepFillSetBrushSizeView(this);
        m_setBrushSizeView->setGeometry(panelFrame);
        m_setBrushSizeView->setDelegate(this);
        viewtags::setTag(m_setBrushSizeView, viewtags::kBrushSizeView);
        // Both panels start hidden; applyTool shows them per tool.
        m_setBrushSizeView->setVisible(false);
        m_assistanceFunctionView = new DeepFillAssitanceFunctionView(this);
        m_assistanceFunctionView->setGeometry(panelFrame);
        m_assistanceFunctionView->setDelegate(this);
        viewtags::setTag(m_assistanceFunctionView, viewtags::kAssistanceView);
        m_assistanceFunctionView->setCanvas(m_drawView);
        m_assistanceFunctionView->setTintBackdrop(m_scrollView->viewport());
        // The draw view keeps pointers to both panels as well.
        m_drawView->setBrushSizeView(m_setBrushSizeView);
        m_drawView->setAssistanceFunctionView(m_assistanceFunctionView);
        m_assistanceFunctionView->setVisible(false);
    });
}

void DeepFillEditPhotoViewController::removeLinesButtonAction(ToolBarButton*)
{
    slideInToolGroup(5, removeLinesToolbarItems, m_lineToolActions, [this] {
        if (m_setRemoveLineWidthView)
            return;
        // Snapshot of the photo on show, so line removal works on its current state.
        sourceImage = displayedImage();
        m_drawView->setSourceImage(sourceImage);
        m_setRemoveLineWidthView = new DeepFillSetRemoveLineWidthView(this);
        m_setRemoveLineWidthView->setGeometry(0, m_toolbar->y() - 50, width(), 50);
        // The line width panel reports to the draw view, not to this controller.
        m_setRemoveLineWidthView->setDelegate(m_drawView);
        m_setRemoveLineWidthView->setVisible(false);
    });
}

void DeepFillEditPhotoViewController::removePanels()
{
    for (QWidget* panel : {static_cast<QWidget*>(m_assistanceFunctionView), static_cast<QWidget*>(m_setBrushSizeView),
                           static_cast<QWidget*>(m_setRemoveLineWidthView)}) {
        if (panel) {
            // Hidden at once and deleted from the event loop; the pointers are nulled so the
            // arrival callbacks build new ones.
            panel->hide();
            panel->deleteLater();
        }
    }
    m_assistanceFunctionView = nullptr;
    m_setBrushSizeView = nullptr;
    m_setRemoveLineWidthView = nullptr;
}

void DeepFillEditPhotoViewController::backBarButtonItemAction(ToolBarButton*)
{
    if (currentToolbarItems() == mainToolbarItems)
        return;
    // Not while a quick line repair runs: its hand-back needs the face it started on.
    if (m_quickRepair && m_quickRepair->isRunning())
        return;
    // Order: panels and smart-mark bridge go, the canvas drops its strokes and returns to move,
    // then drawing is off and panning on before the face changes.
    removePanels();
    b2opcv.reset();
    m_drawView->clean();
    m_drawView->canvas().setTool(Tool::MoveAndZoom);
    m_drawView->setEnabled(false);
    m_scrollView->setPanningEnabled(true);

    const QRect frame(0, height() - EditorToolbar::kHeight, width(), EditorToolbar::kHeight);
    m_toolbar->move(frame.x(), height());
    // Undoes the cyan look slideInToolGroup gave the main button at 2 or 5.
    for (int index : {2, 5})
        if (ToolBarButton* button = itemAt(mainToolbarItems, index))
            button->setCyanLook(false);
    m_toolbar->setItems(mainToolbarItems);
    // Re-enables the main actions for the main face before the spring starts.
    updateToolActionsEnabled();
    springToolbarTo(m_toolbar, frame, nullptr);
}

void DeepFillEditPhotoViewController::setDrawingEnabled(bool enabled)
{
    // Drawing and panning are exclusive: the canvas takes the pointer or the scroll view does.
    m_drawView->setEnabled(enabled);
    m_drawView->setCursor(enabled ? Qt::CrossCursor : Qt::ArrowCursor);
    m_scrollView->setPanningEnabled(!enabled);
}

void DeepFillEditPhotoViewController::applyTool(QAction* action)
{
    const Tool tool = Tool(action->data().toInt());
    // The group tells the two faces apart, since both hold MoveAndZoom.
    const bool lineGroup = action->actionGroup() == m_lineToolActions;
    TouchDrawCanvas& canvas = m_drawView->canvas();
    // Choosing the chosen brush, eraser or line tool again shows or hides its panel.
    const bool wasSelected = canvas.tool() == tool;
    canvas.setTool(tool);
    setDrawingEnabled(TouchDrawCanvas::isDrawingTool(tool));

    if (lineGroup) {
        if (m_setRemoveLineWidthView) {
            // Example: choosing StraightLine while CurveLine is set shows the panel; choosing
            // StraightLine again toggles it; MoveAndZoom hides it.
            const bool show = tool != Tool::MoveAndZoom &&
                              (wasSelected ? m_setRemoveLineWidthView->isHidden() : true);
            m_setRemoveLineWidthView->setVisible(show);
        }
        return;
    }
    switch (tool) {
    case Tool::Brush:
    case Tool::Eraser:
        // The smart-mark bridge is only kept while SmartMark is chosen.
        b2opcv.reset();
        if (m_setBrushSizeView) {
            // Type 1 for eraser, 0 for brush, 2 for smart mark below.
            m_setBrushSizeView->setType(tool == Tool::Eraser ? 1 : 0);
            const bool show = wasSelected ? m_setBrushSizeView->isHidden() : true;
            m_setBrushSizeView->setVisible(show);
            if (m_assistanceFunctionView)
                m_assistanceFunctionView->setVisible(!show);
        }
        break;
    case Tool::SmartMark:
        if (m_setBrushSizeView) {
            m_setBrushSizeView->setType(2);
            m_setBrushSizeView->setVisible(false);
        }
        if (m_assistanceFunctionView)
            m_assistanceFunctionView->setVisible(true);
        // Created once and kept while SmartMark stays chosen; as its delegate this controller
        // receives grabcutMaskReady.
        if (!b2opcv) {
            b2opcv = std::make_unique<Bridge2OpenCV>();
            b2opcv->setDelegate(this);
        }
        break;
    default:
        // MoveAndZoom of the object group ends here.
        if (m_setBrushSizeView)
            m_setBrushSizeView->setVisible(false);
        if (m_assistanceFunctionView)
            m_assistanceFunctionView->setVisible(true);
        b2opcv.reset();
        break;
    }
}

void DeepFillEditPhotoViewController::moveBarItemAction(ToolBarButton* sender)
{
    if (sender) {
        // With a sender, the change goes through its bound action, so the toolbar's checked look
        // follows.
        selectTool(sender->boundAction());
        return;
    }
    // The move mode without a change of the toolbar's look: the result bar covers the toolbar.
    m_drawView->canvas().setTool(Tool::MoveAndZoom);
    setDrawingEnabled(false);
    if (m_setBrushSizeView)
        m_setBrushSizeView->setVisible(false);
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(true);
    b2opcv.reset();
}

void DeepFillEditPhotoViewController::drawBarItemAction(ToolBarButton*)
{
    // Each of these goes through the tool's action, so applyTool and the group's check state stay
    // in step.
    selectTool(toolAction(Tool::Brush));
}

void DeepFillEditPhotoViewController::rubberBarItemAction(ToolBarButton*)
{
    selectTool(toolAction(Tool::Eraser));
}

void DeepFillEditPhotoViewController::smartMarkBarItemAction(ToolBarButton*)
{
    selectTool(toolAction(Tool::SmartMark));
}

void DeepFillEditPhotoViewController::removeLine_moveBarItemAction(ToolBarButton*)
{
    selectTool(actionIn(m_lineToolActions, Tool::MoveAndZoom));
}

void DeepFillEditPhotoViewController::removeStraightLineButtonAction(ToolBarButton*)
{
    selectTool(toolAction(Tool::StraightLine));
}

void DeepFillEditPhotoViewController::removeCurveLineButtonAction(ToolBarButton*)
{
    selectTool(toolAction(Tool::CurveLine));
}

void DeepFillEditPhotoViewController::sizeValueChanged(float size, std::uint64_t type)
{
    // The draw view shows the size preview circle for the given type.
    m_drawView->drawCircleWithSize(type, size);
}

void DeepFillEditPhotoViewController::setBrushSizeViewHiddenTimerFire()
{
    // A size set by a click on the track or a key has no release that would end the preview.
    if (m_drawView->canvas().drawCircle)
        m_drawView->drawCircleWithSize(0, -1.0f);
    // The size panel then gives way to the assistance panel again.
    if (m_setBrushSizeView)
        m_setBrushSizeView->setVisible(false);
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(true);
}

void DeepFillEditPhotoViewController::previousMaskItem()
{
    // Mask history steps from the assistance panel are handled by the draw view.
    m_drawView->previousMaskItem();
}

void DeepFillEditPhotoViewController::nextMaskItem()
{
    m_drawView->nextMaskItem();
}

void DeepFillEditPhotoViewController::clearAllMaskItem()
{
    m_drawView->clearAllMaskItem();
}

int DeepFillEditPhotoViewController::smartMarkLineWidth(QSize crop, int* beforeMinimum)
{
    // One fifteenth of the crop's shorter side, truncated, with a floor of 10. Example: 300×200
    // gives 13; 120×90 gives 6, raised to 10, with 6 reported through beforeMinimum.
    const int g = int(std::min(crop.width(), crop.height()) / 15.0);
    if (beforeMinimum)
        *beforeMinimum = g;
    return g > 10 ? g : 10;
}

void DeepFillEditPhotoViewController::cuttedImageForGrabcut(const QImage& crop, QPointF origin,
                                                            const std::vector<Line>& lines)
{
    // Strokes arriving while no bridge exists, i.e. outside SmartMark, are dropped.
    if (!b2opcv)
        return;
    // The crop, the full photo's size and the crop's origin within it.
    b2opcv->setCalculateImage(crop, QSizeF(displayedImage().size()), origin);
    // The whole photo, so that an object reaching past the stroke's crop is still found whole.
    b2opcv->setWorkingImage(displayedImage());
    int g = 0;
    const int width = smartMarkLineWidth(crop.size(), &g);
    // Logs the width before the floor of 10.
    qCInfo(lcEditor).noquote() << QString::asprintf("lineiwdth == %d", g);
    b2opcv->setCreatPoint(lines, width, false);
}

void DeepFillEditPhotoViewController::grabcutMaskReady(const std::vector<QPointF>& points)
{
    TouchDrawCanvas& canvas = m_drawView->canvas();
    auto& entries = canvas.touchDrawViewMaskObjects;
    // Drops entries past the selected one; example: 5 entries with index 2 lose 3 and 4, the new
    // region becomes 3 and is selected.
    if (!entries.empty() && canvas.curSelectMaskIndex + 1 < entries.size())
        entries.erase(entries.begin() + qsizetype(canvas.curSelectMaskIndex) + 1, entries.end());
    TouchDrawViewMaskObject entry;
    entry.maskType = TouchDrawViewMaskObject::MaskType::Region;
    entry.region = points;
    entries.push_back(std::move(entry));
    canvas.curSelectMaskIndex = entries.size() - 1;
    m_drawView->update();
    if (m_assistanceFunctionView)
        m_assistanceFunctionView->setVisible(true);
}

void DeepFillEditPhotoViewController::performQuickRepairImageComplete(const QImage& crop, const QImage& mask,
                                                                      QRectF rect)
{
    // Ignored while a full or quick repair runs.
    if (isRepairRunning() || m_quickRepair->isRunning())
        return;
    // The photo the canvas cut the crop from: after an undo it is the undone state, which the
    // working image kept since entering the group is not.
    const QImage photo = m_drawView->sourceImage();
    sourceImage = photo;
    m_quickRepair->performQuickRepairImageComplete(photo, crop, mask, rect);
    // The history actions are re-evaluated once the run has started.
    updateHistoryActionsEnabled();
}

void DeepFillEditPhotoViewController::setCanvasUserInteractionEnabled(bool enabled)
{
    // The hand-back restores what the chosen tool allows, not simply "on": the tool may have
    // been one that does not draw.
    if (enabled)
        setDrawingEnabled(TouchDrawCanvas::isDrawingTool(m_drawView->canvas().tool()));
    else
        m_drawView->setEnabled(false);
}

void DeepFillEditPhotoViewController::setQuickRepairProgressVisible(bool visible)
{
    if (!visible) {
        if (m_quickRepairProgressView)
            m_quickRepairProgressView->deleteLater();
        m_quickRepairProgressView = nullptr;
        return;
    }
    if (!m_quickRepairProgressView)
        m_quickRepairProgressView = new CircularProgressView(this);
    // A 100×100 square centred on the editor; example: 800×600 puts it at 350, 250.
    m_quickRepairProgressView->setGeometry(width() / 2 - 50, height() / 2 - 50, 100, 100);
    m_quickRepairProgressView->show();
    // Kept above the canvas and panels.
    m_quickRepairProgressView->raise();
}

void DeepFillEditPhotoViewController::setQuickRepairProgress(double fraction)
{
    // No effect while no progress view exists.
    if (m_quickRepairProgressView)
        m_quickRepairProgressView->setProgress(fraction);
}

void DeepFillEditPhotoViewController::quickRepairDidFinish(const QImage& repairedPhoto)
{
    // The repaired photo becomes the source, the displayed image and the canvas's source alike.
    sourceImage = repairedPhoto;
    setDisplayedImage(repairedPhoto);
    m_drawView->setSourceImage(repairedPhoto);
    setUndoLeftEnabled();
    imageEdited = true;
    // Marks the photo changed and not yet saved; the canvas then drops the strokes that led to the
    // repair.
    imageSaved = false;
    m_drawView->clean();
}
