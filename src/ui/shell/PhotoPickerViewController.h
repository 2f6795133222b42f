#pragma once

#include "core/shell/PhotoLibraryModel.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>


class QLabel;
class QPushButton;

// The first screen: the photo grid, its columns following the width, with the recent-edit cell;
// above it, while the library folder has no photo, where photos come from.
class PhotoPickerViewController : public QWidget
{
    Q_OBJECT

public:
    explicit PhotoPickerViewController(QWidget* parent = nullptr);

    PhotoLibraryModel* model() const { return m_model; }
    QListView* grid() const { return m_grid; }
    QList<QAction*> rightItems() const { return {m_openAction, m_settingsAction}; }

    // Set when the history wrote a new image; the grid then shows the new recent edit on return.
    bool curImageEditedByVellumo = false;
    // Selecting a cell: a photo opens, the recent-edit cell restores the last edit.
    void selectIndex(const QModelIndex& index);
    // The remove button of the recent-edit cell asks first.
    void askToRemoveRecentEdit();
    static constexpr int kMinimumColumns = 3;
    static constexpr int kPreferredCellSide = 160;
    static int columnsForWidth(int width);
    // The columns the grid shows now.
    int columnCount() const;
    QWidget* emptyLibraryView() const { return m_emptyLibraryView; }
    QPushButton* openPhotoButton() const { return m_openPhotoButton; }
    void updateEmptyLibraryView();

signals:
    void photoPicked(const QString& path);
    void recentEditPicked(const QString& path);
    void openFileRequested();
    void chooseFolderRequested();
    void settingsRequested();
    void removeRecentEditRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnRemoveButton(const QModelIndex& index, QPoint inViewport) const;

    PhotoLibraryModel* m_model = nullptr;
    QWidget* m_emptyLibraryView = nullptr;
    QLabel* m_emptyLibraryLabel = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QPushButton* m_openPhotoButton = nullptr;
    QListView* m_grid = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_settingsAction = nullptr;
};
