/*
 * A modal dialog offers four ways to hand a photo on: copy it to the clipboard, save it to a
 * chosen file, open a temporary copy in the desktop's default program, or attach that copy to a
 * new mail through xdg-email. Each action that fails stores a localized message in m_error and
 * rejects. Each that succeeds accepts, and Cancel rejects with no message. DialogShareSheet builds
 * the dialog, has it delete itself on close, and turns its finished signal into the completion
 * call. Temporary copies live in the share directory, and each new one first removes the earlier
 * ones.
 */
#include "ui/editor/ShareSheet.h"

#include "core/platform/AppInfo.h"
#include "ui/platform/DesktopLinks.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/platform/Paths.h"
#include "core/platform/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

ShareDialog::ShareDialog(const QImage& image, QWidget* parent, const QString& text)
    : QDialog(parent), m_image(image), m_text(text)
{
    setWindowTitle(platform::localizedString("share"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background: #222; } QLabel { color: white; }"
                                 "QPushButton { background: #333; color: white; border: none; padding: 10px;"
                                 "  border-radius: 8px; text-align: left; font-size: 14px; }"
                                 "QPushButton:hover { background: #444; }"));
    auto* layout = new QVBoxLayout(this);
    auto* preview = new QLabel(this);
    preview->setAlignment(Qt::AlignCenter);
    // Scaled to fit inside 280x180 with its aspect ratio kept, so a 4000x3000 photo previews at
    // 240x180.
    preview->setPixmap(QPixmap::fromImage(image.scaled(280, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(preview);
    if (!text.isEmpty()) {
        auto* message = new QLabel(text, this);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(message);
    }
    // Captures layout by reference, so it may only be called while the constructor runs. Each
    // button's clicked signal goes to a member slot that takes no arguments.
    const auto add = [&](const QString& text, void (ShareDialog::*action)()) {
        auto* button = new QPushButton(text, this);
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
    };
    add(platform::localizedString("copy"), &ShareDialog::copyToClipboard);
    add(platform::localizedString("saveCopyEllipsis"), &ShareDialog::saveCopy);
    add(platform::localizedString("openElsewhere"), &ShareDialog::openElsewhere);
    add(platform::localizedString("mail"), &ShareDialog::mail);
    auto* cancel = new QPushButton(platform::localizedString("cancel"), this);
    // Cancel leaves m_error empty, so the completion gets false with an empty error.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
}

QString ShareDialog::writeTemporaryCopy()
{
    return writeSharedCopy(m_image);
}

QString ShareDialog::writeSharedCopy(const QImage& image)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QString folder = platform::shareDirectory();
    // Earlier copies are removed even if this write then fails.
    removeSharedCopies();
    // The folder is narrowed to owner-only access on every call, including when it already
    // existed. If either step fails, the result is an empty path.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly | QFile::ExeOwner))
        return {};
    // Quality 0.95. Empty JPEG data also yields an empty path.
    const QByteArray data = platform::jpegData(image, 0.95);
    // The millisecond timestamp makes each file name differ from the one it replaces.
    const QString path = QDir(folder).filePath(QStringLiteral("Vellumo-%1.jpg").arg(QDateTime::currentMSecsSinceEpoch()));
    QSaveFile file(path);
    // The permissions are set on the temporary file, before any byte of the photo is in it.
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly)
        || file.write(data) != data.size() || !file.commit())
        return {};
    // Returned only after commit has moved the finished file into place.
    return path;
}

void ShareDialog::removeSharedCopies()
{
    // Only our own copies: the folder may be shared with nothing else, but a name we did not
    // write is left alone.
    QDir folder(platform::shareDirectory());
    // The name filter together with QDir::Files keeps folders and other names out of the deletion.
    for (const QString& name : folder.entryList({QStringLiteral("Vellumo-*.jpg")}, QDir::Files))
        folder.remove(name);
}

void ShareDialog::copyToClipboard()
{
    // Handed to the clipboard by setMimeData, so nothing here deletes it.
    auto* data = new QMimeData;
    data->setImageData(m_image);
    if (!m_text.isEmpty())
        data->setText(m_text);
    QApplication::clipboard()->setMimeData(data);
    accept();
}

void ShareDialog::saveCopy()
{
    const QString suggested =
        m_suggestedPath.isEmpty() ? QDir::home().filePath(QStringLiteral("Vellumo.jpg")) : m_suggestedPath;
    const QString path = QFileDialog::getSaveFileName(this, platform::localizedString("saveCopy"), suggested,
                                                      platform::localizedString("saveCopyFilter"));
    // An empty path means the file dialog was cancelled. The share dialog then stays open, neither
    // accepted nor rejected.
    if (path.isEmpty())
        return;
    // Only a ".png" ending, in any case, gives PNG bytes. Any other name, such as "photo.tif" or
    // one with no ending, gets JPEG bytes.
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    if (!platform::writeAtomically(path, png ? platform::pngData(m_image) : platform::jpegData(m_image, 0.95))) {
        m_error = platform::localizedString("fileCannotBeWritten").arg(path);
        reject();
        return;
    }
    accept();
}

void ShareDialog::openElsewhere()
{
    const QString path = writeTemporaryCopy();
    // A failed write and a failed launch both lead to the same message.
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        m_error = platform::localizedString("noProgramOpensPhoto");
        reject();
        return;
    }
    accept();
}

void ShareDialog::mail()
{
    const QString path = writeTemporaryCopy();
    // xdg-email attaches files; the path is one argument, never parsed by a shell.
    QStringList arguments{QStringLiteral("--attach"), path};
    if (!m_text.isEmpty())
        arguments << QStringLiteral("--body") << m_text;
    // The empty-path test comes after the argument list is built, so an empty path never reaches
    // xdg-email.
    if (!path.isEmpty() && QProcess::startDetached(QStringLiteral("xdg-email"), arguments)) {
        accept();
        return;
    }
    m_error = platform::localizedString("noMailProgram");
    reject();
}

void DialogShareSheet::present(QWidget* parent, const QImage& image, Completion completion)
{
    // The completion runs inside the finished handler, while the dialog still exists, so error()
    // can still be read there.
    auto* dialog = new ShareDialog(image, parent);
    dialog->setSuggestedPath(suggestedPath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        completion(result == QDialog::Accepted, dialog->error());
    });
    // open() returns at once, so the outcome arrives only through the completion.
    dialog->open();
}

void DialogShareSheet::present(QWidget* parent, const QImage& image, const QString& text, Completion completion)
{
    // Same as the image-only overload, except that the text goes along for copying and for the
    // mail body.
    auto* dialog = new ShareDialog(image, parent, text);
    dialog->setSuggestedPath(suggestedPath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        completion(result == QDialog::Accepted, dialog->error());
    });
    dialog->open();
}

void DialogReviewRequester::requestReview(QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Question, platform::localizedString("reviewTitle"),
                                platform::localizedString("reviewMessage"),
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The standard button captions are replaced with localized ones.
    box->button(QMessageBox::Yes)->setText(platform::localizedString("yes"));
    box->button(QMessageBox::No)->setText(platform::localizedString("no"));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton* button) {
        // No, or any other button, closes the box and does nothing more.
        if (box->standardButton(button) != QMessageBox::Yes)
            return;
        platform::openUrlOrSay(appinfo::reviewUrl(), box->parentWidget());
    });
    box->open();
}
