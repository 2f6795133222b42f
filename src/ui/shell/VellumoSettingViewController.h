#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QLabel;
class ShareSheet;
namespace platform {
class AlertPresenter;
}

// The desktop's mail program, behind an interface tests can answer.
class MailComposer
{
public:
    virtual ~MailComposer() = default;
    virtual bool canSendMail() const = 0;
    // Opens a new mail; false when nothing could be opened.
    virtual bool compose(const QString& recipient, const QString& subject, const QString& body) = 0;
};

// A mailto: address handed to the desktop; mail can be sent when a handler for mailto: is set.
class DesktopMailComposer : public MailComposer
{
public:
    bool canSendMail() const override;
    bool compose(const QString& recipient, const QString& subject, const QString& body) override;
    // recipient, subject and body as one mailto: address, every part percent-encoded.
    static QUrl mailtoUrl(const QString& recipient, const QString& subject, const QString& body);
};

// Four actions behind the picker's settings button: the tutorials, a feedback mail, recommending
// the program, and a review; the support address and version in the footer.
class VellumoSettingViewController : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 65;
    enum class Row { HowToUse = 0, Feedback = 1, Recommend = 2, Review = 3 };

    explicit VellumoSettingViewController(QWidget* parent = nullptr);
    ~VellumoSettingViewController() override;

    // Collaborators a test can replace; the desktop's otherwise.
    void setMailComposer(MailComposer* composer) { m_mail = composer; }
    void setShareSheet(ShareSheet* sheet) { m_share = sheet; }
    void setAlertPresenter(platform::AlertPresenter* alerts) { m_alerts = alerts; }
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // Pushes a screen (the tutorials) onto the navigation stack.
    void setPusher(std::function<void(QWidget*)> push) { m_push = std::move(push); }

    void viewDidLoad(int navigationBarHeight);
    void didSelectRow(Row row);

    QListWidget* tableView() const { return m_table; }
    QWidget* footerView() const { return m_footer; }
    int footerHeight() const { return m_footerHeight; }

    // The feedback mail's body.
    static QString mailBody();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MailComposer* mailComposer();

    QListWidget* m_table = nullptr;
    QWidget* m_footer = nullptr;
    int m_footerHeight = 0;
    int m_navigationBarHeight = 0;
    MailComposer* m_mail = nullptr;
    std::unique_ptr<MailComposer> m_defaultMail;
    ShareSheet* m_share = nullptr;
    std::unique_ptr<ShareSheet> m_defaultShare;
    platform::AlertPresenter* m_alerts = nullptr;
    std::unique_ptr<platform::AlertPresenter> m_defaultAlerts;
    std::function<bool(const QUrl&)> m_openUrl;
    std::function<void(QWidget*)> m_push;
};
