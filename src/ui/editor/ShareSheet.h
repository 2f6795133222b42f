#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

// Hands the photo to other programs. completion(completed, error): completed when an action
// succeeded, false with an empty error when the user closed the sheet.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    using Completion = std::function<void(bool completed, const QString& error)>;
    virtual void present(QWidget* parent, const QImage& image, Completion completion) = 0;
    // The same with a text to go along (a message with a link); by default only the image.
    virtual void present(QWidget* parent, const QImage& image, const QString& text, Completion completion)
    {
        (void)text;
        present(parent, image, std::move(completion));
    }
    // The file a saved copy is proposed as (a photo's name rather than the program's); empty: a
    // name of the program's.
    void setSuggestedPath(const QString& path) { m_suggestedPath = path; }
    const QString& suggestedPath() const { return m_suggestedPath; }

private:
    QString m_suggestedPath;
};

// Asks for a review of the program.
class ReviewRequester
{
public:
    virtual ~ReviewRequester() = default;
    virtual void requestReview(QWidget* parent) = 0;
};

// The desktop share sheet: copy, save a copy, open in another program, attach to a new mail.
class ShareDialog : public QDialog
{
    Q_OBJECT

public:
    // text, when given, goes along: copied with the image and put in the mail's body.
    ShareDialog(const QImage& image, QWidget* parent = nullptr, const QString& text = {});

    // Results of the actions; the dialog accepts on success.
    QString error() const { return m_error; }
    // What "Save a copy" proposes; by default "Vellumo.jpg" in the home folder.
    void setSuggestedPath(const QString& path) { m_suggestedPath = path; }

    // Writes image as a JPEG copy for another program into the private share folder (mode 0700,
    // the file 0600), after removing the copies of earlier shares; empty when it cannot.
    static QString writeSharedCopy(const QImage& image);
    // Removes every shared copy (the next share, the end of the program).
    static void removeSharedCopies();

private:
    QString writeTemporaryCopy();
    void copyToClipboard();
    void saveCopy();
    void openElsewhere();
    void mail();

    QImage m_image;
    QString m_text;
    QString m_error;
    QString m_suggestedPath;
};

class DialogShareSheet : public ShareSheet
{
public:
    void present(QWidget* parent, const QImage& image, Completion completion) override;
    void present(QWidget* parent, const QImage& image, const QString& text, Completion completion) override;
};

// A small dialog; agreeing opens the store page (setting "StorePageUrl").
class DialogReviewRequester : public ReviewRequester
{
public:
    void requestReview(QWidget* parent) override;
};
