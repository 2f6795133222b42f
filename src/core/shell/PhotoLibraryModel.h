#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <memory>

// The photo library: the image files of one folder (a setting, by default the user's Pictures
// folder), newest first, with the recent-edit cell in front when there is a last edit.
class PhotoLibraryModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { PathRole = Qt::UserRole + 1, IsRecentEditRole, ThumbnailRole, IsSampleRole, IsWaitingRole };
    static constexpr int kThumbnailSize = 256;
    static constexpr const char* kLibraryFolderKey = "LibraryFolder";

    explicit PhotoLibraryModel(QObject* parent = nullptr);
    ~PhotoLibraryModel() override;

    // The neutral grey shown, at once, for a file whose thumbnail cannot be made: unreadable,
    // or declaring a size no photo has.
    static constexpr QRgb kPlaceholderColor = 0xff808080;
    static QImage placeholderThumbnail();

    static QString libraryFolder();
    // Re-reads the folder and the recent edit. A folder without photos shows the bundled samples.
    void reload();
    // The sample photos built into the program (resource paths).
    static QStringList samplePhotos();
    bool showsSamples() const { return m_showsSamples; }
    bool hasRecentEdit() const { return !m_recentEditPath.isEmpty(); }
    int photoCount() const { return int(m_photos.size()); }
    // Files handed to the program (on its command line or by a later start) that wait to be
    // opened: shown first, after the recent-edit cell, wherever they are.
    void setWaitingPhotos(const QStringList& paths);
    QStringList waitingPhotos() const { return m_waiting; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void requestThumbnail(const QString& path) const;

    QStringList m_photos;
    QStringList m_waiting;
    bool m_showsSamples = false;
    QString m_recentEditPath;
    mutable QCache<QString, QImage> m_thumbnails;
    mutable QSet<QString> m_pending;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
