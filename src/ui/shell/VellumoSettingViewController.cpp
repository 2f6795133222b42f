/*
 * Builds the settings screen: a four-row list and a footer with the support address and version,
 * both placed by hand in resizeEvent. A click on a row goes to didSelectRow, which hands the
 * action to a collaborator: a mail composer, share sheet, alert presenter, URL opener or pusher.
 * Each is the one a test set, or else a desktop default made on first use and owned here.
 * DesktopMailComposer asks xdg-mime whether a mailto handler is set, and composes by opening a
 * percent-encoded mailto: address. Nothing is laid out until viewDidLoad has made the list.
 */
#include "ui/shell/VellumoSettingViewController.h"

#include "ui/editor/ShareSheet.h"
#include "ui/platform/Artwork.h"
#include "core/platform/AppInfo.h"
#include "ui/platform/DesktopLinks.h"
#include "ui/platform/DialogAlertPresenter.h"
#include "core/platform/Localization.h"
#include "core/platform/Logging.h"
#include "ui/shell/HowToUseViewController.h"
#include "core/shell/StartupIntroduction.h"

#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

bool DesktopMailComposer::canSendMail() const
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    // A missing xdg-mime, a run longer than three seconds or a failing exit all mean no mail can
    // be sent.
    if (!query.waitForFinished(3000) || query.exitCode() != 0)
        return false;
    // xdg-mime prints nothing when no default handler is set.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

QUrl DesktopMailComposer::mailtoUrl(const QString& recipient, const QString& subject, const QString& body)
{
    // Every part fully percent-encoded, so that "&", "=", "?", "#" or line breaks in the texts
    // stay inside their field.
    const QString encoded = QStringLiteral("mailto:%1?subject=%2&body=%3")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@")),
                                     QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                                     QString::fromLatin1(QUrl::toPercentEncoding(body)));
    // "@" is left unencoded in the recipient, and a subject "a&b" becomes "a%26b". Strict parsing
    // yields an invalid QUrl rather than guessing at bad input.
    return QUrl::fromEncoded(encoded.toLatin1(), QUrl::StrictMode);
}

bool DesktopMailComposer::compose(const QString& recipient, const QString& subject, const QString& body)
{
    return QDesktopServices::openUrl(mailtoUrl(recipient, subject, body));
}

VellumoSettingViewController::VellumoSettingViewController(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(platform::localizedString("settingTitle"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(28, 28, 30));
    setPalette(p);
}

VellumoSettingViewController::~VellumoSettingViewController() = default;

QString VellumoSettingViewController::mailBody()
{
    // The blank lines leave room for the user's text above the version block.
    return QStringLiteral("%1:\n\n\n\n\n\n====================\nApplication version:%2\n====================")
        .arg(platform::localizedString("MailHeaderString"), appinfo::getCurrentVersionOfApp());
}

void VellumoSettingViewController::viewDidLoad(int navigationBarHeight)
{
    m_navigationBarHeight = navigationBarHeight;
    m_table = new QListWidget(this);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setStyleSheet(QStringLiteral("QListWidget { background: rgb(28, 28, 30); color: white; font-size: 16px; }"
                                          "QListWidget::item { border-bottom: 1px solid rgb(58, 58, 60);"
                                          " padding-left: 16px; }"
                                          "QListWidget::item:hover { background: rgb(44, 44, 46); }"));
    // The rows are added in the Row enum's order, because a click casts the row index straight to
    // Row. Reordering these keys changes which action each row runs.
    for (const char* key : {QT_TRID_NOOP("howtouse"), QT_TRID_NOOP("feedback"), QT_TRID_NOOP("recommend"),
                            QT_TRID_NOOP("review")}) {
        // The disclosure arrow points the way the screens go: left in a right-to-left layout.
        auto* item = new QListWidgetItem(platform::localizedString(key) + QStringLiteral("  ")
                                             + (isRightToLeft() ? QChar(0x2039) : QChar(0x203A)),
                                         m_table);
        item->setSizeHint(QSize(0, kRowHeight));
        // The untranslated key stays on the item, so tests can find a row whatever the language.
        item->setData(Qt::UserRole, QString::fromLatin1(key));
    }
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(Row(m_table->row(item))); });

    m_footer = new QWidget(this);
    auto* support = new QLabel(QStringLiteral("%1: %2").arg(platform::localizedString("supportEmail"), appinfo::supportEmail()),
                               m_footer);
    support->setObjectName(QStringLiteral("supportLabel"));
    support->setAlignment(Qt::AlignCenter);
    support->setStyleSheet(QStringLiteral("color: rgb(152, 152, 157); font-size: 12px;"));
    support->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* version = new QLabel(platform::localizedString("version").arg(appinfo::getCurrentVersionOfApp()), m_footer);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(support->styleSheet());
    // Places the list and footer at once, at the current size; resizeEvent does not read its
    // argument.
    resizeEvent(nullptr);
}

void VellumoSettingViewController::resizeEvent(QResizeEvent*)
{
    // Before viewDidLoad there is no list or footer to place.
    if (!m_table)
        return;
    const int rows = m_table->count() * kRowHeight;
    m_table->setGeometry(0, 0, width(), rows);
    // 260 is the four rows at kRowHeight 65. A 700 px screen under a 44 px bar leaves 396 for the
    // footer. A negative result is kept in m_footerHeight but clamped to 0 for the geometry.
    m_footerHeight = height() - 260 - m_navigationBarHeight;
    m_footer->setGeometry(0, rows, width(), std::max(0, m_footerHeight));
    // The labels are found by the object names viewDidLoad gave them.
    if (auto* support = m_footer->findChild<QLabel*>(QStringLiteral("supportLabel")))
        support->setGeometry(0, 30, width(), 20);
    if (auto* version = m_footer->findChild<QLabel*>(QStringLiteral("versionLabel")))
        version->setGeometry((width() - 100) / 2, 50, 100, 20);
}

// A composer set by a test wins; otherwise one desktop composer is made once and reused.
MailComposer* VellumoSettingViewController::mailComposer()
{
    if (m_mail)
        return m_mail;
    if (!m_defaultMail)
        m_defaultMail = std::make_unique<DesktopMailComposer>();
    return m_defaultMail.get();
}

void VellumoSettingViewController::didSelectRow(Row row)
{
    switch (row) {
    case Row::HowToUse: {
        // The tutorial is sized to this screen before viewDidLoad, so it lays out at the size it
        // will be shown.
        auto* tutorial = new HowToUseViewController;
        tutorial->onStartUp = false;
        tutorial->gifData = introduction::allTutorials();
        tutorial->resize(size());
        tutorial->viewDidLoad();
        if (m_push)
            m_push(tutorial);
        else
            tutorial->deleteLater();
        break;
    }
    case Row::Feedback:
        if (mailComposer()->canSendMail()) {
            mailComposer()->compose(appinfo::supportEmail(), platform::localizedString("feedback"), mailBody());
        } else {
            // The dialog presenter is made only when no test presenter is set, and only once.
            if (!m_alerts && !m_defaultAlerts)
                m_defaultAlerts = std::make_unique<platform::DialogAlertPresenter>(window());
            (m_alerts ? m_alerts : m_defaultAlerts.get())
                ->present({platform::localizedString("alert"), platform::localizedString("dontSendMail"),
                           {{platform::localizedString("confirm"), platform::AlertAction::Style::Default, {}}}});
        }
        break;
    case Row::Recommend: {
        // m_share points at the default afterwards, so later recommendations reuse the same sheet.
        if (!m_share) {
            m_defaultShare = std::make_unique<DialogShareSheet>();
            m_share = m_defaultShare.get();
        }
        const QString text = QStringLiteral("%1 %2").arg(appinfo::getAppDisplayName(), appinfo::storePageUrl().toString());
        const QImage icon = artwork::image(QStringLiteral("appshareIcon")).pixmap(256, 256).toImage();
        // The result is only logged: an error first, then completion or cancellation.
        m_share->present(window(), icon, text, [](bool completed, const QString& error) {
            if (!error.isEmpty())
                qCWarning(lcShell).noquote() << QStringLiteral("share failed,error info:%1").arg(error);
            else if (completed)
                qCInfo(lcShell).noquote() << "share finish!";
            else
                qCInfo(lcShell).noquote() << "share cancel!";
        });
        break;
    }
    case Row::Review:
        // With a test opener, a false return is reported through sayUrlNotOpened.
        if (!m_openUrl)
            platform::openUrlOrSay(appinfo::reviewUrl(), window());
        else if (!m_openUrl(appinfo::reviewUrl()))
            platform::sayUrlNotOpened(appinfo::reviewUrl(), window());
        break;
    default:
        break;
    }
}
