/*
 * ToolBarButton draws an editor tool button as an image above an optional localized title,
 * switching between a white and a cyan image (and title colour) for its selected or pressed look.
 * bindAction ties a button to a QAction in both directions: clicks trigger the action, and the
 * action's enabled and checked state drive the button back. EditorToolbar is a dark strip that
 * lays such widgets out in one row. setItems replaces the whole row at once, turning null entries
 * into equal stretches, and keeps the list so callers can compare faces by it.
 */
#include "ui/editor/EditorToolbar.h"

#include "ui/platform/Artwork.h"
#include "core/platform/Localization.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

ToolBarButton::ToolBarButton(const QString& titleKey, const QString& whiteImage, const QString& cyanImage,
                             QWidget* parent)
    : QToolButton(parent), m_titleKey(titleKey), m_whiteImage(whiteImage), m_cyanImage(cyanImage)
{
    // Provisional size; the width is set again below once the title's width is known.
    setFixedSize(40, 50);
    setCursor(Qt::PointingHandCursor);
    // A click never takes keyboard focus away from the editor.
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);
    if (!titleKey.isEmpty()) {
        setText(platform::localizedString(titleKey.toLatin1().constData()));
        setToolTip(text());
    }
    setIcon(artwork::image(whiteImage));
    // For an untitled button t is 0, so the clamp below yields 40.
    const int t = fontMetrics().horizontalAdvance(text());
    // A title wider than the image (German ones are) widens the button rather than being cut;
    // past kMaxWidth it is elided.
    setFixedSize(std::clamp(t + 8, 40, kMaxWidth), 50);
    // These insets are only stored for titleEdgeInsets and imageEdgeInsets; paintEvent lays out
    // from fixed boxes instead.
    m_titleInsets = QMargins(-30, 0, 0, -31);
    m_imageInsets = QMargins(0, -15, -t, 0);
    if (platform::prefersArabicLayout()) {
        // Mirrors the insets by exchanging left and right.
        m_titleInsets = QMargins(m_titleInsets.right(), m_titleInsets.top(), m_titleInsets.left(), m_titleInsets.bottom());
        m_imageInsets = QMargins(m_imageInsets.right(), m_imageInsets.top(), m_imageInsets.left(), m_imageInsets.bottom());
    }
}

QColor ToolBarButton::titleColor() const
{
    // The title turns cyan when selected (tag 1) or when only the cyan look is set.
    return (m_tag || m_cyan) ? artwork::kCyan : QColor(Qt::white);
}

void ToolBarButton::setSelectedLook(bool selected)
{
    // Tag and cyan flag move together here, unlike setCyanLook, which leaves the tag alone.
    m_tag = selected ? 1 : 0;
    m_cyan = selected;
    setIcon(artwork::image(selected ? m_cyanImage : m_whiteImage));
    update();
}

void ToolBarButton::setCyanLook(bool cyan)
{
    m_cyan = cyan;
    setIcon(artwork::image(cyan ? m_cyanImage : m_whiteImage));
    update();
}

void ToolBarButton::bindAction(QAction* action)
{
    m_action = action;
    setAccessibleName(action->text());
    // A title tooltip is kept unless the action has a shortcut; then it becomes "text (shortcut)"
    // in the platform's notation.
    if (toolTip().isEmpty() || !action->shortcut().isEmpty())
        setToolTip(action->shortcut().isEmpty()
                       ? action->text()
                       : QStringLiteral("%1 (%2)").arg(action->text(),
                                                      action->shortcut().toString(QKeySequence::NativeText)));
    // trigger() lets a checkable action toggle and its exclusive group uncheck the others.
    connect(this, &QToolButton::clicked, action, [action] { action->trigger(); });
    // changed fires on any property change; only the enabled state is mirrored.
    connect(action, &QAction::changed, this, [this, action] { setEnabled(action->isEnabled()); });
    if (action->isCheckable()) {
        // toggled also fires when another action of an exclusive group takes the check, so the old
        // button returns to white.
        connect(action, &QAction::toggled, this, &ToolBarButton::setSelectedLook);
        setSelectedLook(action->isChecked());
    }
    setEnabled(action->isEnabled());
}

void ToolBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tool that cannot be chosen now (a repair runs) shows dimmed.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const bool titled = !text().isEmpty();
    // The image fills the top of the button, centred, the title the 12 points below it.
    const int imageLeft = (width() - 28) / 2;
    // Without a title the image is centred vertically: 11 to 39 of 50.
    const QRect imageBox = titled ? QRect(imageLeft, 2, 28, 28) : QRect(imageLeft, 11, 28, 28);
    // Shifts the image one pixel down and right while pressed.
    icon().paint(&painter, imageBox.adjusted(isDown() ? 1 : 0, isDown() ? 1 : 0, 0, 0));
    if (titled) {
        painter.setPen(titleColor());
        painter.setFont(font());
        painter.drawText(QRect(0, 33, width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
}

EditorToolbar::EditorToolbar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    setAttribute(Qt::WA_StyledBackground, false);
}

void EditorToolbar::setItems(const QList<QWidget*>& items)
{
    auto* box = static_cast<QHBoxLayout*>(layout());
    // takeAt(0) until null removes stretches too; widgets are only hidden, so a later call can
    // show them again.
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->hide();
        delete item;
    }
    m_items = items;
    for (QWidget* item : items) {
        if (!item) {
            box->addStretch(1);
            continue;
        }
        // Reparenting makes the strip own each item.
        item->setParent(this);
        box->addWidget(item, 0, Qt::AlignVCenter);
        item->show();
    }
}

void EditorToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Near-opaque dark fill (alpha 235 of 255).
    painter.fillRect(rect(), QColor(17, 17, 17, 235));
}
