/*
 * Runs the editor's bottom toolbar and the tool modes behind it. The main face holds two group
 * buttons. Entering a group, by those buttons or the R and W keys, springs a new face up from
 * below the screen and selects the move tool. Once the entrance settles, it builds that group's
 * panels: the size panel and assistance bar for objects, or the line width panel for lines. Tools
 * live in two exclusive action groups, and applyTool turns a triggered action into the canvas
 * tool, drawing or panning, panel visibility, and for SmartMark a Bridge2OpenCV. The later methods
 * feed that bridge stroke crops and show the region or "found nothing" note it reports. setBusy
 * disables every group and tool action, and leaveGroup deletes the panels, drops the bridge and
 * cleans the canvas.
 */
#include "ui/editor/ToolController.h"

#include "core/editor/EditDocument.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "ui/editor/EditorToolbar.h"
#include "ui/editor/EditorViews.h"
#include "ui/painting/TouchDrawView.h"
#include "ui/painting/ViewTags.h"
#include "ui/platform/Artwork.h"

#include <QActionGroup>
#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// The spring of the toolbar's entrance: 0.6 s, a little overshoot, as a damping ratio of 0.6 gives.
void springToolbarTo(QWidget* toolbar, QRect frame, std::function<void()> completion)
{
    // A group left and the other entered at once (R, W): the later entrance alone moves it.
    for (auto* running : toolbar->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
        running->stop();
    // Parented to the toolbar, so the next call finds it among the direct children and stops it.
    // DeleteWhenStopped frees it after it finishes or is stopped.
    auto* animation = new QPropertyAnimation(toolbar, "geometry", toolbar);
    animation->setDuration(600);
    animation->setStartValue(toolbar->geometry());
    animation->setEndValue(frame);
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(1.1);
    animation->setEasingCurve(spring);
    // A stopped animation does not emit finished, so an interrupted entrance never runs its
    // completion. A null completion, as leaveGroup passes, is allowed.
    QObject::connect(animation, &QPropertyAnimation::finished, toolbar, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Linear search by the integer stored in each action's data. Returns null when the group lacks the
// tool, such as Brush in the line group.
QAction* actionIn(const QActionGroup* group, Tool tool)
{
    for (QAction* action : group->actions())
        if (action->data().toInt() == int(tool))
            return action;
    return nullptr;
}

}  // namespace

ToolController::ToolController(QWidget* screen, TouchDrawView* canvas, EditorScrollView* scrollView,
                               const EditDocument* document)
    : QObject(screen), m_screen(screen), m_canvas(canvas), m_scrollView(scrollView), m_document(document)
{
    m_toolbar = new EditorToolbar(screen);
    // The actions must exist before the items, since each button binds to one.
    createActions();
    m_mainItems = createItems(ToolGroup::None);
    m_removeObjectsItems = createItems(ToolGroup::RemoveObjects);
    m_removeLinesItems = createItems(ToolGroup::RemoveLines);
    // Null entries are passed on to setItems as they are. Only real items are reparented to the
    // toolbar and hidden until their face is shown.
    for (const QList<QWidget*>* list : {&m_removeObjectsItems, &m_removeLinesItems})
        for (QWidget* item : *list)
            if (item) {
                item->setParent(m_toolbar);
                item->hide();
            }
    showFace(ToolGroup::None);
    placeIn(screen->size());
    m_toolbar->show();
}

ToolController::~ToolController() = default;

void ToolController::createActions()
{
    // The title key also becomes the object name, which createBarItemButton uses as the button's
    // title. Adding each action to the screen with WidgetWithChildrenShortcut makes its key work
    // while focus is anywhere inside the screen.
    const auto makeAction = [this](const char* titleKey, QKeySequence keys) {
        auto* action = new QAction(platform::localizedString(titleKey), this);
        action->setObjectName(QString::fromLatin1(titleKey));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_screen->addAction(action);
        return action;
    };
    m_removeObjectsAction = makeAction(QT_TRID_NOOP("smartRemove"), QKeySequence(Qt::Key_R));
    m_removeLinesAction = makeAction(QT_TRID_NOOP("lineRemove"), QKeySequence(Qt::Key_W));
    m_backAction = makeAction(QT_TRID_NOOP("back"), QKeySequence(Qt::Key_Escape));
    connect(m_removeObjectsAction, &QAction::triggered, this, [this] { switchToGroup(ToolGroup::RemoveObjects); });
    connect(m_removeLinesAction, &QAction::triggered, this, [this] { switchToGroup(ToolGroup::RemoveLines); });
    connect(m_backAction, &QAction::triggered, this, &ToolController::leaveGroup);

    const auto makeTools = [&](std::initializer_list<std::pair<Tool, std::pair<const char*, Qt::Key>>> tools) {
        auto* group = new QActionGroup(this);
        // At most one tool per group is checked at a time.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (const auto& [tool, textAndKey] : tools) {
            QAction* action = makeAction(textAndKey.first, QKeySequence(textAndKey.second));
            action->setCheckable(true);
            action->setData(int(tool));
            // The move-and-zoom tools start selected.
            action->setChecked(tool == Tool::MoveAndZoom);
            group->addAction(action);
            // Both key presses and selectTool's trigger() come through here.
            connect(action, &QAction::triggered, this, [this, action] { applyTool(action); });
        }
        return group;
    };
    // Both groups hold a move tool on V. updateActionsEnabled enables at most one group at a time,
    // so only one V action is live.
    m_removeToolActions = makeTools({{Tool::MoveAndZoom, {QT_TRID_NOOP("zoom"), Qt::Key_V}},
                                     {Tool::Brush, {QT_TRID_NOOP("brush"), Qt::Key_B}},
                                     {Tool::Eraser, {QT_TRID_NOOP("eraser"), Qt::Key_E}},
                                     {Tool::SmartMark, {QT_TRID_NOOP("smartMark"), Qt::Key_M}}});
    m_lineToolActions = makeTools({{Tool::MoveAndZoom, {QT_TRID_NOOP("zoom"), Qt::Key_V}},
                                   {Tool::StraightLine, {QT_TRID_NOOP("straightLineRemove"), Qt::Key_L}},
                                   {Tool::CurveLine, {QT_TRID_NOOP("curveLineRemove"), Qt::Key_C}}});
    m_smallerBrushAction = makeAction(QT_TRID_NOOP("menuSmallerBrush"), QKeySequence(Qt::Key_BracketLeft));
    m_largerBrushAction = makeAction(QT_TRID_NOOP("menuLargerBrush"), QKeySequence(Qt::Key_BracketRight));
    connect(m_smallerBrushAction, &QAction::triggered, this, [this] { stepBrushSize(-1); });
    connect(m_largerBrushAction, &QAction::triggered, this, [this] { stepBrushSize(+1); });
}

Tool ToolController::tool() const
{
    // Read from the canvas, which enterMoveModeQuietly and leaveGroup can set without touching the
    // checked action.
    return m_canvas->canvas().tool();
}

QAction* ToolController::toolAction(Tool tool) const
{
    // The move tool exists in both groups: the one of the face on show, else the object group's.
    const bool lines = m_group == ToolGroup::RemoveLines;
    // For example, StraightLine asked for on the objects face is not in the object group, so the
    // line group's action is returned.
    if (QAction* action = actionIn(lines ? m_lineToolActions : m_removeToolActions, tool))
        return action;
    return actionIn(lines ? m_removeToolActions : m_lineToolActions, tool);
}

const QList<QWidget*>& ToolController::currentToolbarItems() const
{
    switch (m_group) {
    case ToolGroup::RemoveObjects:
        return m_removeObjectsItems;
    case ToolGroup::RemoveLines:
        return m_removeLinesItems;
    case ToolGroup::None:
        break;
    }
    // The main face's list is returned for None.
    return m_mainItems;
}

ToolBarButton* ToolController::createBarItemButton(QAction* action, const QString& image, bool cyanTitle)
{
    QString cyan = image;
    // "pen_white.png" gives "pen_cyan.png". A name without "_white" uses the same image for both
    // looks.
    cyan.replace(QLatin1String("_white"), QLatin1String("_cyan"));
    auto* button = new ToolBarButton(action->objectName(), image, cyan);
    button->bindAction(action);
    if (cyanTitle && !action->isCheckable())
        button->setSelectedLook(true);
    return button;
}

ToolBarButton* ToolController::createBackBarButtonItem()
{
    auto* button = new ToolBarButton(QString(), QStringLiteral("backBarButtonItem.png"),
                                     QStringLiteral("backBarButtonItem.png"));
    button->setFixedSize(40, 40);
    button->setToolTip(platform::localizedString("backToToolGroups"));
    button->bindAction(m_backAction);
    // In a right-to-left layout "back" points right.
    if (m_screen->layoutDirection() == Qt::RightToLeft)
        button->setIcon(QIcon(QPixmap::fromImage(
            artwork::render(QStringLiteral("backBarButtonItem.png"), QSize(96, 96)).mirrored(true, false))));
    return button;
}

QList<QWidget*> ToolController::createItems(ToolGroup group)
{
    switch (group) {
    case ToolGroup::None:
        // Kept in members so enterGroup and leaveGroup can switch their cyan look.
        m_removeObjectsButton = createBarItemButton(m_removeObjectsAction, QStringLiteral("smart_remove_white.png"), false);
        m_removeLinesButton = createBarItemButton(m_removeLinesAction, QStringLiteral("remove_lines_white.png"), false);
        return {nullptr, nullptr, m_removeObjectsButton, nullptr, nullptr, m_removeLinesButton, nullptr, nullptr};
    case ToolGroup::RemoveObjects:
        return {createBackBarButtonItem(),
                nullptr,
                nullptr,
                createBarItemButton(actionIn(m_removeToolActions, Tool::MoveAndZoom),
                                    QStringLiteral("resize_white.png"), true),
                nullptr,
                createBarItemButton(actionIn(m_removeToolActions, Tool::Brush), QStringLiteral("pen_white.png"), false),
                nullptr,
                createBarItemButton(actionIn(m_removeToolActions, Tool::Eraser), QStringLiteral("eraser_white.png"),
                                    false),
                nullptr,
                createBarItemButton(actionIn(m_removeToolActions, Tool::SmartMark),
                                    QStringLiteral("SmartMark_white.png"), false),
                nullptr,
                nullptr};
    case ToolGroup::RemoveLines:
        return {createBackBarButtonItem(),
                nullptr,
                nullptr,
                createBarItemButton(actionIn(m_lineToolActions, Tool::MoveAndZoom), QStringLiteral("resize_white.png"),
                                    true),
                nullptr,
                createBarItemButton(actionIn(m_lineToolActions, Tool::StraightLine),
                                    QStringLiteral("remove_straight_line_white.png"), false),
                nullptr,
                createBarItemButton(actionIn(m_lineToolActions, Tool::CurveLine),
                                    QStringLiteral("remove_curve_line_white.png"), false),
                nullptr,
                nullptr};
    }
    return {};
}

void ToolController::showFace(ToolGroup group)
{
    // Set first, because currentToolbarItems and updateActionsEnabled both read m_group. The
    // signal goes out last, once the face and actions match.
    m_group = group;
    m_toolbar->setItems(currentToolbarItems());
    updateActionsEnabled();
    emit toolGroupChanged(group);
}

void ToolController::updateActionsEnabled()
{
    const bool onMain = m_group == ToolGroup::None;
    // Each group is reached from the main face and from the other group.
    m_removeObjectsAction->setEnabled(!m_busy && m_group != ToolGroup::RemoveObjects);
    m_removeLinesAction->setEnabled(!m_busy && m_group != ToolGroup::RemoveLines);
    // Back works only on a group face. On the main face both tool groups are off as well.
    m_backAction->setEnabled(!m_busy && !onMain);
    m_removeToolActions->setEnabled(!m_busy && m_group == ToolGroup::RemoveObjects);
    m_lineToolActions->setEnabled(!m_busy && m_group == ToolGroup::RemoveLines);
}

// While busy, group switches, back and tool keys are all off, and switchToGroup, leaveGroup and
// stepBrushSize also test the flag.
void ToolController::setBusy(bool busy)
{
    m_busy = busy;
    updateActionsEnabled();
}

QRect ToolController::panelFrame(QSize screen, PanelRow row)
{
    // The assistance bar (and the line width panel) right above the toolbar; the size panel a row
    // higher, so that it never covers GO.
    const int rows = row == PanelRow::AboveAssistanceBar ? 2 : 1;
    // With toolbar height H and panel height P on a screen of height h, AboveToolbar starts at
    // h-H-P and AboveAssistanceBar at h-H-2P. Both span the full width and are one panel high.
    return QRect(0, screen.height() - EditorToolbar::kHeight - rows * kPanelHeight, screen.width(), kPanelHeight);
}

void ToolController::placeIn(QSize screen)
{
    m_toolbar->setGeometry(0, screen.height() - EditorToolbar::kHeight, screen.width(), EditorToolbar::kHeight);
    // Panels are placed only once they exist.
    if (m_brushSizeView)
        m_brushSizeView->setGeometry(panelFrame(screen, PanelRow::AboveAssistanceBar));
    for (QWidget* panel : {static_cast<QWidget*>(m_assistanceBar), static_cast<QWidget*>(m_lineWidthView)})
        if (panel)
            panel->setGeometry(panelFrame(screen, PanelRow::AboveToolbar));
}

void ToolController::enterGroup(ToolGroup group)
{
    // Entered only from the main face, and None is never entered.
    if (group == ToolGroup::None || m_group != ToolGroup::None)
        return;
    (group == ToolGroup::RemoveObjects ? m_removeObjectsButton : m_removeLinesButton)->setCyanLook(true);
    QTimer::singleShot(200, this, [this, group] {
        if (m_group != ToolGroup::None)
            return;  // a second press meanwhile already entered
        // The resting frame is taken before the toolbar is moved below the screen, and the spring
        // brings it back there.
        const QRect frame = m_toolbar->geometry();
        m_toolbar->move(frame.x(), m_screen->height());
        showFace(group);
        // Called after showFace, because toolAction picks the group from m_group.
        selectTool(Tool::MoveAndZoom);
        springToolbarTo(m_toolbar, frame, [this, group] {
            // Panels are built only if the same group is still on show when the spring ends.
            if (m_group == group)
                createPanels(group);
        });
    });
}

void ToolController::switchToGroup(ToolGroup group)
{
    // Switching to the group already on show does nothing.
    if (m_busy || group == m_group)
        return;
    // From the other group as through its back button: its marks and panels go first.
    if (m_group != ToolGroup::None)
        leaveGroup();
    // leaveGroup has reset m_group to None, so enterGroup goes ahead.
    enterGroup(group);
}

void ToolController::createPanels(ToolGroup group)
{
    // Placed where the toolbar comes to rest, not where its entrance has brought it so far.
    const QRect frame = panelFrame(m_screen->size(), PanelRow::AboveToolbar);
    // The null-pointer guards make repeat calls, from applyTool and from the entrance's
    // completion, build nothing twice.
    if (group == ToolGroup::RemoveObjects && !m_brushSizeView) {
        m_brushSizeView = new DeepFillSetBrushSizeView(m_screen);
        m_brushSizeView->setGeometry(panelFrame(m_screen->size(), PanelRow::AboveAssistanceBar));
        m_brushSizeView->setDelegate(this);
        viewtags::setTag(m_brushSizeView, viewtags::kBrushSizeView);
        // Made hidden, and applyTool decides when they show.
        m_brushSizeView->setVisible(false);
        m_assistanceBar = new DeepFillAssitanceFunctionView(m_screen);
        m_assistanceBar->setGeometry(frame);
        m_assistanceBar->setDelegate(this);
        viewtags::setTag(m_assistanceBar, viewtags::kAssistanceView);
        m_assistanceBar->setCanvas(m_canvas);
        m_assistanceBar->setTintBackdrop(m_scrollView->viewport());
        m_canvas->setBrushSizeView(m_brushSizeView);
        m_canvas->setAssistanceFunctionView(m_assistanceBar);
        m_assistanceBar->setVisible(false);
    } else if (group == ToolGroup::RemoveLines && !m_lineWidthView) {
        m_lineWidthView = new DeepFillSetRemoveLineWidthView(m_screen);
        m_lineWidthView->setGeometry(frame);
        // The line width panel reports to the canvas, not to this controller.
        m_lineWidthView->setDelegate(m_canvas);
        m_lineWidthView->setVisible(false);
    }
}

void ToolController::removePanels()
{
    for (QWidget* panel : {static_cast<QWidget*>(m_assistanceBar), static_cast<QWidget*>(m_brushSizeView),
                           static_cast<QWidget*>(m_lineWidthView)}) {
        if (panel) {
            panel->hide();
            // The pointers are cleared below, so the next entry builds fresh panels.
            panel->deleteLater();
        }
    }
    m_assistanceBar = nullptr;
    m_brushSizeView = nullptr;
    m_lineWidthView = nullptr;
}

void ToolController::leaveGroup()
{
    if (m_group == ToolGroup::None || m_busy)
        return;
    removePanels();
    // The SmartMark bridge goes with the group.
    m_bridge.reset();
    m_canvas->clean();
    // Set on the canvas directly, so the checked tool actions stay as they were.
    m_canvas->canvas().setTool(Tool::MoveAndZoom);
    m_canvas->setEnabled(false);
    m_scrollView->setPanningEnabled(true);

    // Computed from the screen rather than the toolbar's geometry, which may be partway through an
    // entrance.
    const QRect frame(0, m_screen->height() - EditorToolbar::kHeight, m_screen->width(), EditorToolbar::kHeight);
    m_toolbar->move(frame.x(), m_screen->height());
    m_removeObjectsButton->setCyanLook(false);
    m_removeLinesButton->setCyanLook(false);
    showFace(ToolGroup::None);
    springToolbarTo(m_toolbar, frame, nullptr);
}

void ToolController::selectTool(Tool tool)
{
    // Going through the action keeps the checked state and applyTool's panel handling in step.
    // Nothing happens when neither group has the tool.
    if (QAction* action = toolAction(tool))
        action->trigger();
}

void ToolController::selectMoveTool()
{
    selectTool(Tool::MoveAndZoom);
}

void ToolController::setDrawingEnabled(bool enabled)
{
    m_canvas->setEnabled(enabled);
    m_canvas->setCursor(enabled ? Qt::CrossCursor : Qt::ArrowCursor);
    m_scrollView->setPanningEnabled(!enabled);
}

void ToolController::setPanelVisible(QWidget* panel, bool visible)
{
    if (panel)
        panel->setVisible(visible);
}

void ToolController::applyTool(QAction* action)
{
    const Tool tool = Tool(action->data().toInt());
    TouchDrawCanvas& canvas = m_canvas->canvas();
    // Choosing the chosen brush, eraser or line tool again shows or hides its panel.
    const bool wasSelected = canvas.tool() == tool;
    canvas.setTool(tool);
    // Drawing tools turn the canvas cursor into a cross and switch scroll panning off. The move
    // tool does the reverse.
    setDrawingEnabled(TouchDrawCanvas::isDrawingTool(tool));

    // A tool chosen by its key while the group's toolbar is still coming in: its panels are made
    // now rather than when the entrance ends.
    if (tool != Tool::MoveAndZoom)
        createPanels(action->actionGroup() == m_lineToolActions ? ToolGroup::RemoveLines : ToolGroup::RemoveObjects);
    if (action->actionGroup() == m_lineToolActions) {
        if (tool != Tool::MoveAndZoom)
            m_lineShape = tool == Tool::CurveLine ? LineShape::Curved : LineShape::Straight;
        if (m_lineWidthView)
            m_lineWidthView->setVisible(tool != Tool::MoveAndZoom && (!wasSelected || m_lineWidthView->isHidden()));
        return;
    }
    switch (tool) {
    case Tool::Brush:
    case Tool::Eraser: {
        m_bridge.reset();
        m_brushPanelType = tool == Tool::Eraser ? BrushPanelType::Eraser : BrushPanelType::Brush;
        if (m_brushSizeView) {
            // The brush and eraser share one size panel, and the type tells it which size it is
            // setting.
            m_brushSizeView->setType(std::uint64_t(m_brushPanelType));
            m_brushSizeView->setVisible(!wasSelected || m_brushSizeView->isHidden());
            // The size panel has a row of its own: GO stays in reach beside it.
            setPanelVisible(m_assistanceBar, true);
        }
        break;
    }
    case Tool::SmartMark:
        m_brushPanelType = BrushPanelType::SmartMark;
        if (m_brushSizeView) {
            m_brushSizeView->setType(std::uint64_t(m_brushPanelType));
            // SmartMark has no size panel.
            m_brushSizeView->setVisible(false);
        }
        setPanelVisible(m_assistanceBar, true);
        restoreSmartMarkBridge();
        break;
    default:
        // The move tool and any other tool land here.
        setPanelVisible(m_brushSizeView, false);
        setPanelVisible(m_assistanceBar, true);
        m_bridge.reset();
        break;
    }
}

void ToolController::enterMoveModeQuietly()
{
    // Changes the canvas tool without triggering an action, so the checked action keeps the user's
    // choice for resumeChosenTool.
    m_canvas->canvas().setTool(Tool::MoveAndZoom);
    setDrawingEnabled(false);
    setPanelVisible(m_brushSizeView, false);
    setPanelVisible(m_assistanceBar, true);
    m_bridge.reset();
}

void ToolController::resumeChosenTool()
{
    const QActionGroup* tools = m_group == ToolGroup::RemoveLines ? m_lineToolActions : m_removeToolActions;
    const QAction* chosen = tools->checkedAction();
    // Falls back to the move tool when no action in the group is checked.
    const Tool tool = chosen ? Tool(chosen->data().toInt()) : Tool::MoveAndZoom;
    m_canvas->canvas().setTool(tool);
    setDrawingEnabled(TouchDrawCanvas::isDrawingTool(tool));
    // Back to work without the size panel popping up: the marks' bar with GO shows if there are any.
    setPanelVisible(m_brushSizeView, false);
    setPanelVisible(m_assistanceBar, true);
    if (tool == Tool::SmartMark)
        restoreSmartMarkBridge();
    else
        m_bridge.reset();
}

void ToolController::restoreSmartMarkBridge()
{
    // Made at most once, and only while the canvas has SmartMark mode on.
    if (m_bridge || !m_canvas->canvas().smartMarkModeOn)
        return;
    m_bridge = std::make_unique<Bridge2OpenCV>();
    m_bridge->setDelegate(this);
}

void ToolController::tapped()
{
    // Any tap closes the size and line width panels.
    setPanelVisible(m_brushSizeView, false);
    setPanelVisible(m_lineWidthView, false);
    setPanelVisible(m_assistanceBar, true);
}

void ToolController::showAssistanceBar()
{
    setPanelVisible(m_assistanceBar, true);
}

void ToolController::stepBrushSize(int direction)
{
    const Tool chosen = tool();
    // Only with the size panel built, the brush or eraser chosen, and not busy.
    if (!m_brushSizeView || (chosen != Tool::Brush && chosen != Tool::Eraser) || m_busy)
        return;
    // Thirteen steps from the smallest brush to the largest: a few presses for a big change.
    QSlider* slider = m_brushSizeView->slider();
    // A slider from 1 to 100 steps by 99/13 = 7. A range narrower than 13 steps by 1, and setValue
    // keeps the result within the range.
    const int step = std::max(1, (slider->maximum() - slider->minimum()) / 13);
    // Shown so the change can be seen.
    m_brushSizeView->setVisible(true);
    slider->setValue(slider->value() + direction * step);
    m_canvas->update();
}

void ToolController::sizeValueChanged(float size, std::uint64_t type)
{
    m_canvas->drawCircleWithSize(type, size);
}

void ToolController::setBrushSizeViewHiddenTimerFire()
{
    // A size set by a click on the track or a key has no release that would end the preview.
    if (m_canvas->canvas().drawCircle)
        m_canvas->drawCircleWithSize(0, -1.0f);
    setPanelVisible(m_brushSizeView, false);
    setPanelVisible(m_assistanceBar, true);
}

void ToolController::previousMaskItem()
{
    m_canvas->previousMaskItem();
}

void ToolController::nextMaskItem()
{
    m_canvas->nextMaskItem();
}

void ToolController::clearAllMaskItem()
{
    m_canvas->clearAllMaskItem();
}

int ToolController::smartMarkLineWidth(QSize crop, int* beforeMinimum)
{
    // A 300x450 crop gives 300/15 = 20, which is kept. A 120x200 crop gives 8, raised to 10, while
    // beforeMinimum still receives 8.
    const int g = int(std::min(crop.width(), crop.height()) / 15.0);
    if (beforeMinimum)
        *beforeMinimum = g;
    return g > 10 ? g : 10;
}

void ToolController::cuttedImageForGrabcut(const QImage& crop, QPointF origin, const std::vector<Line>& lines)
{
    // Without a bridge, which only SmartMark creates, the stroke is ignored.
    if (!m_bridge)
        return;
    const QImage& photo = m_document->currentImage();
    if (m_smartMarkMessage)
        m_smartMarkMessage->hide();
    if (!lines.empty() && photo.width() > 0)
        m_smartMarkStrokeEnd = (lines.back().end + origin) * (m_canvas->width() / double(photo.width()));
    // The crop and its origin go in before the whole photo. The stroke points, with their line
    // width, come last.
    m_bridge->setCalculateImage(crop, QSizeF(photo.size()), origin);
    // The whole photo, so that an object reaching past the stroke's crop is still found whole.
    m_bridge->setWorkingImage(photo);
    int g = 0;
    const int width = smartMarkLineWidth(crop.size(), &g);
    // Logs the width before the minimum of 10 is applied.
    qCInfo(lcEditor).noquote() << QString::asprintf("lineiwdth == %d", g);
    m_bridge->setCreatPoint(lines, width, false);
}

void ToolController::grabcutFoundNothing(SmartMarkOutcome outcome)
{
    // Made once and reused. Its timer is parented to the label and hides it.
    if (!m_smartMarkMessage) {
        m_smartMarkMessage = new QLabel(m_screen);
        m_smartMarkMessage->setObjectName(QStringLiteral("smartMarkMessage"));
        m_smartMarkMessage->setWordWrap(true);
        m_smartMarkMessage->setAlignment(Qt::AlignCenter);
        m_smartMarkMessage->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(255, 255, 255, 240); color: rgb(20, 20, 20); border-radius: 8px;"
            " padding: 8px 10px; font-size: 13px; }"));
        // A note, not a control: strokes go on through it.
        m_smartMarkMessage->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_smartMarkMessageTimer = new QTimer(m_smartMarkMessage);
        m_smartMarkMessageTimer->setSingleShot(true);
        connect(m_smartMarkMessageTimer, &QTimer::timeout, m_smartMarkMessage, &QWidget::hide);
    }
    const QString text = platform::localizedString(outcome == SmartMarkOutcome::NoContrast ? "smartMarkNoContrast"
                                                                                           : "smartMarkFoundNothing");
    QLabel* message = m_smartMarkMessage;
    message->setText(text);
    message->setAccessibleName(text);
    // At most 300 px wide, or the screen width less 20 on a narrower screen.
    message->setFixedWidth(std::min(300, m_screen->width() - 20));
    message->adjustSize();
    // Above the end of the stroke, inside the screen and clear of the toolbar and its panels.
    const QPoint end = m_screen->mapFrom(m_screen->window(), m_canvas->mapToHost(m_smartMarkStrokeEnd).toPoint());
    // The lowest allowed top keeps the note 4 px above the size panel's row.
    const int lowest = panelFrame(m_screen->size(), PanelRow::AboveAssistanceBar).top() - message->height() - 4;
    // Centred on the stroke end with 10 px margins. The std::max keeps the upper bound at or above
    // 10. On a 400 px screen with a 300 px note and an end at x=380, 230 is clamped down to 90.
    const int x = std::clamp(end.x() - message->width() / 2, 10, std::max(10, m_screen->width() - message->width() - 10));
    // Placed 24 px above the end of the stroke.
    const int y = std::clamp(end.y() - message->height() - 24, 10, std::max(10, lowest));
    message->move(x, y);
    message->show();
    message->raise();
    // Long enough to read two lines.
    m_smartMarkMessageTimer->start(4000);
}

void ToolController::grabcutMaskReady(const std::vector<QPointF>& points)
{
    m_canvas->addSmartMarkRegion(points);
    // The marked region goes to the canvas, and the assistance bar comes up alongside it.
    setPanelVisible(m_assistanceBar, true);
}
