#pragma once

#include "core/editor/EditDocument.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ReviewRequester;
class ShareSheet;
class QWidget;
namespace platform {
class AlertPresenter;
struct SaveResult;
}

// Saving the edit document's current photo to the photo library and sharing it: the write on the
// pool, the confirmation or the error, and the review rule after a completed save (once its
// confirmation has gone) or share. A finished save marks the state it wrote as saved in the
// document.
class SaveShareController : public QObject
{
    Q_OBJECT

public:
    // What a save needs of the photo as it was opened.
    struct Opening
    {
        QString photoPath;  // its file, for the name and metadata of the saved one; empty for a reopened edit
        QString libraryFolder;  // where saving writes
        // The opened photo's alpha (Format_Grayscale8; null when opaque) and the photo as taken in,
        // composed over white: a PNG is saved with the transparency of what its edits left alone.
        QImage transparency;
        QImage openedOverWhite;
    };
    using AlertProvider = std::function<platform::AlertPresenter*()>;

    // screen: the editing screen, whose window shows the confirmation and the sheets.
    SaveShareController(QWidget* screen, EditDocument* document, AlertProvider alerts);
    ~SaveShareController() override;

    void setOpening(const Opening& opening) { m_opening = opening; }
    // Collaborators a test can replace; dialogs of ours otherwise.
    void setShareSheet(ShareSheet* sheet) { m_shareSheet = sheet; }
    void setReviewRequester(ReviewRequester* requester) { m_reviewRequester = requester; }

    // Writes the current photo on the pool; the write completes even if the screen is left
    // meanwhile. A save made on the way out (leaving) asks for no review: the screen that could
    // show the request is going. done, when given, hears the outcome after the confirmation or the
    // error has shown.
    enum class Purpose { Save, Leave };
    void save(Purpose purpose = Purpose::Save, std::function<void(bool saved)> done = {});
    bool isSaving() const { return m_saving; }
    void share();

    // The confirmation after a save: what was written where, and a button that shows the file in
    // the desktop's file manager (savedPath empty: the text only).
    static QWidget* createSavePhotoSuccessfulInfoView(const QString& text, QWidget* parent,
                                                      const QString& savedPath = {});
    static QString savedConfirmationText(const QString& path);
    // Shown in the middle of shownIn for kConfirmationMs, and longer while the pointer is on it.
    static constexpr int kConfirmationMs = 6000;
    static QWidget* showSaveConfirmation(QWidget* shownIn, const QString& savedPath);
    static void showFileInFolder(const QString& path);
    // Tests see what would be shown instead of a file manager starting.
    static void setFolderOpener(std::function<void(const QString&)> opener);

signals:
    void saveFinished(bool ok);
    // Something the user should know about the save beyond its outcome (the photo's own file
    // could not be used, so it was saved at the edited size); before saveFinished.
    void saveNotice(const QString& text);
    void reviewRequested();

private:
    void imageDidFinishSaving(const platform::SaveResult& result, EditDocument::StateId state, Purpose purpose);
    void applyReviewRuleNow();
    void presentError(const QString& message);
    void presentShareSheet(const QImage& image, const QString& namedAfter);

    QWidget* m_screen;
    EditDocument* m_document;
    AlertProvider m_alerts;
    Opening m_opening;
    bool m_saving = false;
    bool m_preparingShare = false;
    ShareSheet* m_shareSheet = nullptr;
    std::unique_ptr<ShareSheet> m_defaultShareSheet;
    ReviewRequester* m_reviewRequester = nullptr;
    std::unique_ptr<ReviewRequester> m_defaultReviewRequester;
};
