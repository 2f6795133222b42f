/*
 * Shows the photo library as a grid of square cells and turns the user's choices into signals,
 * opening nothing itself. The grid's cell side is recomputed on every resize, and the private
 * delegate paints each cell from the model's roles. A panel above the grid offers a library folder
 * or a single file; it is refreshed once at construction and again on every model reset. Clicks
 * and tooltips check the same top-right square of the recent-edit cell, so the remove button acts
 * and explains itself without being a real widget.
 */
#include "ui/shell/PhotoPickerViewController.h"

#include "core/platform/Dispatch.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/UserDefaults.h"
#include "core/shell/PhotoIntake.h"
#include "ui/platform/Artwork.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QPainter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Side of the square hit area in the recent-edit cell's top-right corner; paint and
// isOnRemoveButton both measure from it.
constexpr int kRemoveButtonSize = 50;

// Thumbnails fill their square cell; the recent-edit cell has its border, shade, caption and
// remove button.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The delegate's parent must be the QListView (the constructor passes m_grid), so every
        // cell takes the grid size that resizeEvent sets.
        return static_cast<QListView*>(parent())->gridSize();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Inset by one pixel on each side, which leaves a two-pixel black gap between neighbouring
        // cells.
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->fillRect(cell, QColor(40, 40, 40));
        const QImage thumb = index.data(PhotoLibraryModel::ThumbnailRole).value<QImage>();
        if (!thumb.isNull()) {
            // Center crop: the image is scaled to cover the cell, and the part that falls outside
            // is cut equally from both ends. For a 400×200 thumbnail in a 100×100 cell, fill is
            // 200×100, so the source is x=100, y=0, 200×200: the middle square of the image.
            const QSize fill = thumb.size().scaled(cell.size(), Qt::KeepAspectRatioByExpanding);
            const QRect source((fill.width() - cell.width()) * thumb.width() / (2 * fill.width()),
                               (fill.height() - cell.height()) * thumb.height() / (2 * fill.height()),
                               cell.width() * thumb.width() / fill.width(), cell.height() * thumb.height() / fill.height());
            painter->drawImage(cell, thumb, source);
        }
        const bool sample = index.data(PhotoLibraryModel::IsSampleRole).toBool();
        // A sample badge takes precedence over a waiting badge when both roles are set.
        if (sample || index.data(PhotoLibraryModel::IsWaitingRole).toBool()) {
            QFont font = painter->font();
            font.setPixelSize(11);
            font.setBold(true);
            painter->setFont(font);
            const QString badge = platform::localizedString(sample ? "sampleBadge" : "waitingBadge");
            // The pill sits 6 px in from the cell's left edge, 18 px tall, and 12 px wider than
            // the text so there are 6 px of padding on each side.
            const QRect box(cell.left() + 6, cell.bottom() - 24, painter->fontMetrics().horizontalAdvance(badge) + 12, 18);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 170));
            painter->drawRoundedRect(box, 4, 4);
            painter->setPen(QColor(0, 222, 255));
            painter->drawText(box, Qt::AlignCenter, badge);
        }
        if (index.data(PhotoLibraryModel::IsRecentEditRole).toBool()) {
            // Alpha 153 of 255 darkens the photo by about 60 % so the cyan border and white
            // caption stand out.
            painter->fillRect(cell, QColor(0, 0, 0, 153));
            painter->setPen(QPen(QColor(0, 255, 255), 3));
            painter->drawRect(cell.adjusted(1, 1, -2, -2));
            painter->setPen(Qt::white);
            QFont font = painter->font();
            font.setPixelSize(12);
            painter->setFont(font);
            painter->drawText(QRect(cell.left() + 3, cell.bottom() - 22, cell.width() - 6, 20), Qt::AlignCenter,
                              platform::localizedString("recentEdit"));
            const QRect remove(cell.right() - kRemoveButtonSize, cell.top(), kRemoveButtonSize, kRemoveButtonSize);
            // Static, so it is rendered once per process; it is made at 52×52 and drawn at 26×26,
            // centred in the 50 px hit square.
            static const QImage removeImage = artwork::render(QStringLiteral("remove_image.png"), QSize(52, 52));
            painter->drawImage(QRectF(remove.center().x() - 13, remove.center().y() - 13, 26, 26), removeImage);
        }
        // Painted last so the hover tint lies over the badge and the recent-edit overlay too.
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(cell, QColor(255, 255, 255, 30));
        painter->restore();
    }
};

}  // namespace

PhotoPickerViewController::PhotoPickerViewController(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(platform::localizedString("photos"));
    m_model = new PhotoLibraryModel(this);
    m_grid = new QListView(this);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setMouseTracking(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sits on the viewport because tooltip events go there, not to the QListView.
    m_grid->viewport()->installEventFilter(this);  // the remove button's own tooltip
    m_grid->setStyleSheet(QStringLiteral("QListView { background: black; }"));
    m_grid->setItemDelegate(new CellDelegate(m_grid));
    m_grid->setModel(m_model);
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        // clicked carries no position, so the cursor is mapped into the viewport to tell a press
        // on the remove square from a press on the rest of the cell.
        if (isOnRemoveButton(index, m_grid->viewport()->mapFromGlobal(QCursor::pos()))) {
            askToRemoveRecentEdit();
            return;
        }
        selectIndex(index);
    });
    // Activation, by keyboard or by the platform's activation gesture, skips the remove-square
    // test and goes straight to selection.
    connect(m_grid, &QListView::activated, this, &PhotoPickerViewController::selectIndex);

    // Over the grid while the library folder holds no photo: where photos come from.
    m_emptyLibraryView = new QWidget(this);
    m_emptyLibraryView->setObjectName(QStringLiteral("emptyLibrary"));
    m_emptyLibraryView->setStyleSheet(QStringLiteral(
        "#emptyLibrary { background: rgb(28, 28, 30); } QLabel { color: white; }"
        "QPushButton { color: white; background: rgb(58, 58, 60); border: none; border-radius: 6px;"
        " padding: 6px 12px; } QPushButton:hover { background: rgb(72, 72, 74); }"));
    m_emptyLibraryLabel = new QLabel(m_emptyLibraryView);
    m_emptyLibraryLabel->setWordWrap(true);
    m_emptyLibraryLabel->setTextFormat(Qt::PlainText);
    m_chooseFolderButton = new QPushButton(platform::localizedString("chooseLibraryFolder"), m_emptyLibraryView);
    m_openPhotoButton = new QPushButton(platform::localizedString("openPhotoFile"), m_emptyLibraryView);
    connect(m_chooseFolderButton, &QPushButton::clicked, this, &PhotoPickerViewController::chooseFolderRequested);
    connect(m_openPhotoButton, &QPushButton::clicked, this, &PhotoPickerViewController::openFileRequested);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chooseFolderButton);
    buttons->addWidget(m_openPhotoButton);
    buttons->addStretch(1);
    auto* empty = new QVBoxLayout(m_emptyLibraryView);
    empty->setContentsMargins(14, 12, 14, 12);
    empty->addWidget(m_emptyLibraryLabel);
    empty->addLayout(buttons);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PhotoPickerViewController::updateEmptyLibraryView);

    // The panel sits above the grid in one column; when it is hidden, the grid takes the whole
    // height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_emptyLibraryView);
    layout->addWidget(m_grid);

    m_openAction = new QAction(platform::localizedString("open"), this);
    m_openAction->setShortcut(QKeySequence::Open);
    m_openAction->setToolTip(platform::localizedString("openHint"));
    m_settingsAction = new QAction(artwork::image(QStringLiteral("vellumo_setting")), platform::localizedString("settingTitle"), this);
    // The standard key is empty on some desktops (X11 among them); Ctrl+, is the common choice.
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    m_settingsAction->setShortcuts(preferences.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Comma)}
                                                         : preferences);
    connect(m_openAction, &QAction::triggered, this, &PhotoPickerViewController::openFileRequested);
    connect(m_settingsAction, &QAction::triggered, this, &PhotoPickerViewController::settingsRequested);
    addAction(m_openAction);
    addAction(m_settingsAction);
    // Called directly as well as through modelReset, so the panel matches the model that exists
    // right after construction.
    m_model->reload();
    updateEmptyLibraryView();
}

int PhotoPickerViewController::columnsForWidth(int width)
{
    // At least three columns, otherwise one per 160 px: 1000 px gives 6, and 300 px gives 3
    // instead of 1.
    return std::max(kMinimumColumns, width / kPreferredCellSide);
}

void PhotoPickerViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Square cells, as many columns as cells of about 160 to 210 pixels fit (three at least, the
    // phone's grid), leaving room for the scroll bar so that its coming does not change them.
    const int room = std::max(1, width() - m_grid->verticalScrollBar()->sizeHint().width() - 1);
    // Example: 1000 px wide with a 16 px scroll bar gives room 983, which means 6 columns of 163
    // px; cells never go below 40 px.
    const int side = std::max(40, room / columnsForWidth(room));
    m_grid->setGridSize(QSize(side, side));
    m_grid->setIconSize(QSize(side, side));
}

int PhotoPickerViewController::columnCount() const
{
    const int side = m_grid->gridSize().width();
    // Zero before any grid size is set; otherwise at least one column, even when the viewport is
    // narrower than one cell.
    return side > 0 ? std::max(1, m_grid->viewport()->width() / side) : 0;
}

bool PhotoPickerViewController::isOnRemoveButton(const QModelIndex& index, QPoint inViewport) const
{
    const QRect cell = m_grid->visualRect(index);
    // Only the recent-edit cell has the button. Other cells never match, so a click on their
    // corner selects them.
    return index.data(PhotoLibraryModel::IsRecentEditRole).toBool()
           && QRect(cell.right() - kRemoveButtonSize, cell.top(), kRemoveButtonSize, kRemoveButtonSize).contains(inViewport);
}

bool PhotoPickerViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        const QModelIndex index = m_grid->indexAt(at);
        if (index.isValid() && isOnRemoveButton(index, at)) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               platform::localizedString("removeLastEditTip"), m_grid->viewport());
            // Handled here, so the view's own tooltip for the item is not shown over the button.
            return true;
        }
    }
    // Every other event, and tooltips away from the button, go through the normal handling.
    return QWidget::eventFilter(watched, event);
}

void PhotoPickerViewController::updateEmptyLibraryView()
{
    // A library that shows the bundled samples counts as empty too, so the panel still explains
    // where real photos come from.
    const bool empty = m_model->photoCount() == 0 || m_model->showsSamples();
    m_emptyLibraryLabel->setText(platform::localizedString("emptyLibrary")
                                     .arg(QDir::toNativeSeparators(PhotoLibraryModel::libraryFolder())));
    m_emptyLibraryView->setVisible(empty);
}

void PhotoPickerViewController::selectIndex(const QModelIndex& index)
{
    const QString path = index.data(PhotoLibraryModel::PathRole).toString();
    // A cell without a path emits nothing.
    if (path.isEmpty())
        return;
    if (index.data(PhotoLibraryModel::IsRecentEditRole).toBool())
        emit recentEditPicked(path);
    else
        emit photoPicked(path);
}

void PhotoPickerViewController::askToRemoveRecentEdit()
{
    emit removeRecentEditRequested();
}
