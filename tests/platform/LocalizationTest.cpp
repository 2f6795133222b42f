/*
 * Tests that every user-visible text goes through an id and that every id has a finished text in
 * English, German and Arabic. withoutComments strips comments but keeps literals and newlines;
 * textsBypassingIds then looks for source-text translation calls and for letter-bearing literals
 * given to setters, widgets, alerts or display roles, using enclosed to cut out each argument list
 * and shownLiterals to keep only the literals shown as written. idsIn collects the ids the sources
 * ask for, translationsIn reads each .ts file, and the tests compare both with what
 * platform::localizedString returns after installTranslations. The first test runs the scan on
 * planted code to prove it finds faults and stays quiet otherwise.
 */
#include "core/platform/Localization.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The order matters: GermanAndArabicAreTheirOwnTexts pairs kLanguages[i] with its i-th expected
// text (en, de, ar).
const char* const kLanguages[] = {"en", "de", "ar"};

// A source file without its comments; string and character literals stay as they are, so that
// what the scans below find is code.
QString withoutComments(const QString& source)
{
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        // Skips to the newline and writes one newline in its place (the loop's ++i then steps past
        // the original), so lineOf in textsBypassingIds counts the same line as the source.
        if (c == '/' && next == '/') {
            while (i < source.size() && source[i] != '\n')
                ++i;
            out += '\n';
        } else if (c == '/' && next == '*') {
            i += 2;
            while (i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'))
                out += source[i++] == '\n' ? QStringLiteral("\n") : QString();
            ++i;
        } else if (c == 'R' && next == '"') {
            // A raw string: R"delimiter( … )delimiter".
            const qsizetype open = source.indexOf('(', i);
            const QString close = ')' + source.mid(i + 2, open - i - 2) + '"';
            const qsizetype end = source.indexOf(close, open);
            // Without the closing sequence the rest of the text is copied; i = stop - 1 lets the
            // loop's ++i land just after the literal.
            const qsizetype stop = end < 0 ? source.size() : end + close.size();
            out += source.mid(i, stop - i);
            i = stop - 1;
        } else if (c == '"' || c == '\'') {
            // An ordinary string or character literal is copied, each backslash together with the
            // character after it, so an escaped quote does not end the literal early.
            out += c;
            for (++i; i < source.size() && source[i] != c; ++i) {
                out += source[i];
                if (source[i] == '\\' && i + 1 < source.size())
                    out += source[++i];
            }
            if (i < source.size())
                out += source[i];
        } else {
            out += c;
        }
    }
    return out;
}

// From an opening parenthesis or brace at open, the text up to its partner (exclusive), skipping
// literals; empty when unbalanced.
QString enclosed(const QString& code, qsizetype open)
{
    const QChar opening = code[open];
    // Any opening other than '(' is paired with '}', so open must point at '(' or '{'.
    const QChar closing = opening == '(' ? ')' : '}';
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        // Literals are skipped whole so a parenthesis or brace inside quotes, as in "(", leaves
        // depth alone.
        if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c; ++i)
                if (code[i] == '\\')
                    ++i;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            // Example: for f(a(b)) with open at the first '(', depth goes 1, 2, 1, 0 and the
            // result is a(b).
            return code.mid(open + 1, i - open - 1);
        }
    }
    return {};
}

// The string literals of an argument list that reach the screen as they are: the ones at its top
// level or inside the calls that only wrap or fill a literal (QStringLiteral, QString::arg, …).
// A literal inside any other call (an id given to localizedString, an image name given to
// artwork::image, a key sequence) is that call's business.
QStringList shownLiterals(const QString& arguments)
{
    // A literal inside these calls still counts as shown; the call pattern captures only the last
    // name, so QString::fromUtf8( and .arg( are matched as fromUtf8 and arg.
    static const QSet<QString> transparent{"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString",
                                           "fromUtf8", "fromLatin1", "fromLocal8Bit", "QStringView", "arg",
                                           "u8"};
    // Anchored at the end of the text read so far, so it names the call whose '(' was just
    // reached; a '(' after a comma or operator has no name and counts as transparent.
    static const QRegularExpression call(QStringLiteral(R"(([A-Za-z_]\w*)\s*\($)"));
    QStringList literals;
    // skipDepth counts the opaque calls open around the current position; a literal is kept only
    // when it is zero.
    int skipDepth = 0;
    int depth = 0;
    QList<bool> opaque;  // per open parenthesis: whether it began a call whose literals are its own
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QChar c = arguments[i];
        if (c == '"') {
            QString literal;
            for (++i; i < arguments.size() && arguments[i] != '"'; ++i) {
                if (arguments[i] == '\\' && i + 1 < arguments.size()) {
                    ++i;  // an escape (\n, \u203A, …) is no letter of the text
                    if (arguments[i] == 'u')
                        i += 4;
                    continue;
                }
                literal += arguments[i];
            }
            if (skipDepth == 0)
                literals << literal;
        } else if (c == '\'') {
            // Character literals are skipped and never reported.
            for (++i; i < arguments.size() && arguments[i] != '\''; ++i)
                if (arguments[i] == '\\')
                    ++i;
        } else if (c == '(') {
            // Example: in artwork::image(QStringLiteral("close.png")), QStringLiteral("Close"),
            // this, image( is opaque so close.png is dropped, while Close, inside a transparent
            // call, is kept.
            const auto match = call.match(arguments.left(i + 1));
            const bool isOpaque = match.hasMatch() && !transparent.contains(match.captured(1));
            opaque << isOpaque;
            if (isOpaque)
                ++skipDepth;
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
            if (opaque.takeLast())
                --skipDepth;
        }
    }
    return literals;
}

bool hasLetters(const QString& text)
{
    // \p{L} is any Unicode letter, so literals such as "+" or "%1 (%2)" are never reported.
    static const QRegularExpression letter(QStringLiteral(R"(\p{L})"));
    return text.contains(letter);
}

struct Finding
{
    QString where;
    QString what;
};

// Every way a text reaches the screen without an id: the toolkit's source-text translation calls
// (their texts are in no id-based file, so German and Arabic readers get English), and letters
// written straight into a user-visible setter, widget, dialog, painted text or alert.
QList<Finding> textsBypassingIds(const QString& name, const QString& source)
{
    QList<Finding> findings;
    const QString code = withoutComments(source);
    // Counting newlines in the comment-free text gives the source's line, because withoutComments
    // keeps every newline.
    const auto lineOf = [&](qsizetype at) { return QStringLiteral("%1:%2").arg(name).arg(code.left(at).count('\n') + 1); };

    // The optional class prefix lets QObject::tr and QCoreApplication::translate match; the
    // lookbehind rejects a name right after a word character, dot, '>' or ':'.
    static const QRegularExpression sourceTextCall(QStringLiteral(
        R"((?<![\w.>:])(?:(?:QObject|QCoreApplication|QApplication|QGuiApplication)::)?(tr|translate|trUtf8)\s*\(|\b(QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TR_N_NOOP)\s*\()"));
    // capturedEnd() - 1 is the '(' the pattern ends on; the finding names the call without it,
    // followed by its argument text.
    for (auto it = sourceTextCall.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        // QPainter::translate and the like are members called through an object, never bare.
        findings.append({lineOf(match.capturedStart()), QStringLiteral("source-text translation %1(%2)")
                                                            .arg(match.captured(0).trimmed().chopped(1),
                                                                 enclosed(code, match.capturedEnd() - 1))});
    }

    // Calls whose text arguments the user sees; a literal is reported only when it has letters and
    // is shown as written, so ids passed through localizedString stay quiet.
    static const QRegularExpression sink(QStringLiteral(
        R"(\b(setText|setToolTip|setStatusTip|setWhatsThis|setAccessibleName|setAccessibleDescription|setWindowTitle|)"
        R"(setWindowIconText|setPlaceholderText|setInformativeText|setDetailedText|setTitle|setLabelText|setTabText|)"
        R"(setTabToolTip|setItemText|setButtonText|setHeaderLabels?|setPrefix|setSuffix|setSpecialValueText|)"
        R"(addAction|addMenu|addButton|addItems?|addTab|insertItem|showMessage|showText|drawText|)"
        R"(getOpenFileNames?|getSaveFileName|getExistingDirectory|getText|getItem|getInt|getDouble|)"
        R"(information|warning|critical|question|about)\s*\()"));
    // A widget made with new or declared on the stack, as in QPushButton go("GO", this), ending on
    // '(' or '{'.
    static const QRegularExpression widget(QStringLiteral(
        R"((?:\bnew\s+|\b)(QLabel|QPushButton|QToolButton|QCheckBox|QRadioButton|QAction|QMenu|QGroupBox|QMessageBox|)"
        R"(QListWidgetItem|QTreeWidgetItem|QTableWidgetItem|QCommandLinkButton|QDockWidget)(?:\s+[A-Za-z_]\w*)?\s*[({])"));
    // Matches present({ and an Alert initialiser; both end on '{', so enclosed reads the braced
    // contents, nested braces included.
    static const QRegularExpression alert(QStringLiteral(R"(\b(present\s*\(\s*\{|Alert\s*(?:[A-Za-z_]\w*\s*)?\{))"));
    static const QRegularExpression role(QStringLiteral(
        R"(case\s+Qt::(DisplayRole|ToolTipRole|StatusTipRole|WhatsThisRole|AccessibleTextRole|AccessibleDescriptionRole)\s*:)"));
    // All three patterns end on the opening character of the argument list, which enclosed expects
    // at capturedEnd() - 1.
    for (const QRegularExpression* pattern : {&sink, &widget, &alert}) {
        for (auto it = pattern->globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            for (const QString& literal : shownLiterals(enclosed(code, match.capturedEnd() - 1)))
                if (hasLetters(literal))
                    findings.append({lineOf(match.capturedStart()),
                                     QStringLiteral("\"%1\" given to %2").arg(literal, match.captured(1))});
        }
    }
    for (auto it = role.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        // A role's text runs to the next ';', so case Qt::ToolTipRole: return recent ?
        // QStringLiteral("Reopen") : name; reports Reopen.
        const qsizetype end = code.indexOf(';', match.capturedEnd());
        for (const QString& literal : shownLiterals(code.mid(match.capturedEnd(), end - match.capturedEnd())))
            if (hasLetters(literal))
                findings.append({lineOf(match.capturedStart()),
                                 QStringLiteral("\"%1\" returned for Qt::%2").arg(literal, match.captured(1))});
    }
    return findings;
}

// Every id the program's sources ask a text for: localizedString("id"), qtTrId("id") and the ids
// kept for later with QT_TRID_NOOP("id").
QSet<QString> idsIn(const QString& source)
{
    QSet<QString> ids;
    // Only a string literal as first argument counts, so localizedString(key) with a variable adds
    // nothing; scanning the comment-free text keeps commented-out uses out.
    static const QRegularExpression use(
        QStringLiteral(R"re(\b(?:localizedString|qtTrId|QT_TRID_NOOP|QT_TRID_N_NOOP)\(\s*"([^"]+)")re"));
    for (auto match = use.globalMatch(withoutComments(source)); match.hasNext();)
        ids.insert(match.next().captured(1));
    return ids;
}

QMap<QString, QString> programSources()
{
    QMap<QString, QString> sources;
    // Keys are paths relative to the source root, which the findings name; files that fail to open
    // are left out.
    QDirIterator files(QStringLiteral(VELLUMO_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            sources.insert(QDir(QStringLiteral(VELLUMO_SOURCE_DIR)).relativeFilePath(file.fileName()),
                           QString::fromUtf8(file.readAll()));
    }
    return sources;
}

// The %1, %2 … a text fills in.
QSet<QString> placeholders(const QString& text)
{
    QSet<QString> found;
    // %\d+ takes all digits, so %10 is one placeholder and not %1 followed by 0; a set ignores
    // order and repeats.
    static const QRegularExpression marker(QStringLiteral(R"(%\d+)"));
    for (auto match = marker.globalMatch(text); match.hasNext();)
        found.insert(match.next().captured());
    return found;
}

// id → translation of one .ts file, as written (the .qm the program loads is built from it); an
// unfinished translation counts as none.
QMap<QString, QString> translationsIn(const QString& language)
{
    QFile file(QStringLiteral(VELLUMO_SOURCE_DIR "/resources/translations/vellumo_%1.ts").arg(language));
    QMap<QString, QString> texts;
    // A missing file gives an empty map, which the tests catch through ASSERT_FALSE for English
    // and the id-set comparison for the other languages.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    // id carries from the message element to the translation inside it.
    QString id;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("message")) {
            id = xml.attributes().value(QStringLiteral("id")).toString();
        } else if (xml.name() == QLatin1String("translation")) {
            // An unfinished entry is stored as empty text, so its id still counts as present in
            // the file but fails the non-empty check.
            const bool unfinished = xml.attributes().value(QStringLiteral("type")) == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            texts.insert(id, unfinished ? QString() : text);
        }
    }
    return texts;
}

}  // namespace

TEST(Localization, TheScanFindsEveryWayATextBypassesTheIds)
{
    struct Case
    {
        const char* code;
        int findings;
    };
    // Planted faults and the code that must stay quiet, as the program writes both.
    const Case cases[] = {
        {R"c(button->setToolTip(tr("Back"));)c", 1},
        {R"c(auto* box = new QMessageBox(QMessageBox::Question, QObject::tr("Enjoying?"), text, buttons);)c", 1},
        {R"c(label->setText(QCoreApplication::translate("Editor", "Saved"));)c", 1},
        {R"c(static const char* texts[] = {QT_TR_NOOP("Brush")};)c", 1},
        {R"c(slider->setAccessibleName(QStringLiteral("Brush size"));)c", 1},
        {R"c(auto* version = new QLabel(QStringLiteral("Version %1").arg(number), footer);)c", 1},
        {R"c(m_action = new QAction(artwork::image(QStringLiteral("close.png")), QStringLiteral("Close"), this);)c", 1},
        {R"c(menu->addAction("Quit", this, &Window::close);)c", 1},
        {R"c(box.setInformativeText(ok ? QString() : QString::fromUtf8("Nicht gespeichert"));)c", 1},
        {R"c(painter->drawText(box, Qt::AlignCenter, QStringLiteral("SAMPLE"));)c", 1},
        {R"c(alerts()->present({QStringLiteral("Cannot open"), error, {{localizedString("confirm"), style, {}}}});)c", 1},
        {R"c(case Qt::ToolTipRole: return recent ? QStringLiteral("Reopen") : name;)c", 1},
        {R"c(QPushButton go("GO", this);)c", 1},
        {R"c(button->setToolTip(platform::localizedString("back"));)c", 0},
        {R"c(m_action = new QAction(artwork::image(QStringLiteral("close.png")), localizedString("closeEditor"), this);)c", 0},
        {R"c(item->setText(localizedString(key) + QStringLiteral("  \u203A"));)c", 0},
        {R"c(button->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), keys));)c", 0},
        {R"c(auto* plus = new QLabel(QStringLiteral("+"), this);)c", 0},
        {R"c(button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));)c", 0},
        {R"c(qCWarning(lcEditor).noquote() << QStringLiteral("share failed,error info:%1").arg(error);)c", 0},
        {R"c(painter.translate(width() / 2.0, height() / 2.0);)c", 0},
        {R"c(// setText(tr("only a comment"));)c", 0},
        {R"c(/* new QLabel("nor this") */ label->setObjectName(QStringLiteral("resultCounter"));)c", 0},
        {R"c(path = QFileDialog::getSaveFileName(this, localizedString("saveCopy"), QDir::home().filePath("Vellumo.jpg"));)c", 0},
    };
    for (const Case& c : cases) {
        // Each planted line goes through the whole scan, and the count must match exactly, so a
        // fault reported twice also fails.
        const QList<Finding> findings = textsBypassingIds(QStringLiteral("planted.cpp"), QString::fromUtf8(c.code));
        QStringList said;
        for (const Finding& f : findings)
            said << f.what;
        EXPECT_EQ(findings.size(), c.findings) << c.code << "\n  found: " << said.join(" | ").toStdString();
    }
    // The id old appears only in a comment and must not be found.
    EXPECT_EQ(idsIn(R"c(f(QT_TRID_NOOP("zoom")); g(localizedString("brush")); // localizedString("old"))c"),
              (QSet<QString>{"zoom", "brush"}));
}

TEST(Localization, NoUserVisibleTextBypassesTheIds)
{
    const QMap<QString, QString> sources = programSources();
    // More than 50 files shows VELLUMO_SOURCE_DIR points at the program; with none the loop would
    // pass without checking anything.
    ASSERT_GT(sources.size(), 50);  // the scan reads the program's sources
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        for (const Finding& finding : textsBypassingIds(it.key(), it.value()))
            ADD_FAILURE() << finding.where.toStdString() << ": " << finding.what.toStdString()
                          << " (give it an id with English, German and Arabic texts)";
}

TEST(Localization, EveryIdTheProgramUsesHasATextInEveryLanguage)
{
    QSet<QString> ids;
    for (const QString& source : programSources())
        ids.unite(idsIn(source));
    ASSERT_GT(ids.size(), 80);  // the scan found the program's ids
    for (const char* known : {"TryOtherAlgorithm", "zoom", "removeObj_tourial_step_5", "howtouse", "photos"})
        EXPECT_TRUE(ids.contains(known)) << known;

    // English is the reference both for which ids a file must carry and for the placeholders each
    // text must show.
    const QMap<QString, QString> english = translationsIn(QStringLiteral("en"));
    ASSERT_FALSE(english.isEmpty());
    for (const char* language : kLanguages) {
        const QMap<QString, QString> written = translationsIn(QString::fromLatin1(language));
        // The three files carry the same ids.
        EXPECT_EQ(QSet<QString>(written.keyBegin(), written.keyEnd()), QSet<QString>(english.keyBegin(), english.keyEnd()))
            << language;
        // What the program loads: the compiled file, through the one lookup it uses.
        EXPECT_EQ(platform::installTranslations(QLocale(QString::fromLatin1(language))), QString::fromLatin1(language));
        for (const QString& id : ids) {
            SCOPED_TRACE(testing::Message() << language << ": " << id.toStdString());
            EXPECT_FALSE(written.value(id).trimmed().isEmpty()) << "no text in the .ts file";
            const QString text = platform::localizedString(id.toLatin1().constData());
            // localizedString gives back the id itself when it has no text (see the last test), so
            // equality means the compiled file lacks it.
            EXPECT_NE(text, id) << "no text in the compiled translations";
            EXPECT_FALSE(text.trimmed().isEmpty());
            // Every value the English text shows, the translation shows too.
            EXPECT_EQ(placeholders(text), placeholders(english.value(id)))
                << text.toStdString() << " against " << english.value(id).toStdString();
        }
    }
    // Leaves English loaded so later tests do not depend on the last language tried.
    EXPECT_EQ(platform::installTranslations(QLocale(QLocale::English)), "en");
    EXPECT_EQ(platform::localizedString("smartRemove"), "Remove");
}

TEST(Localization, GermanAndArabicAreTheirOwnTexts)
{
    // A table of a few ids whose translations must differ from the English (a file copied
    // without translating would pass the coverage test).
    struct Case
    {
        const char* id;
        const char* en;
        const char* de;
        const char* ar;
    };
    const Case cases[] = {
        {"photos", "Photos", "Fotos", "الصور"},
        {"open", "Open…", "Öffnen…", "فتح…"},
        {"brush", "Brush", "Pinsel", "فرشاة"},
        {"lineWidth", "Line width %1", "Linienbreite %1", "عرض الخط %1"},
        {"cancel", "Cancel", "Abbrechen", "إلغاء"},
    };
    for (const Case& c : cases) {
        // expected[i] lines up with kLanguages[i].
        const char* expected[] = {c.en, c.de, c.ar};
        for (int i = 0; i < 3; ++i) {
            platform::installTranslations(QLocale(QString::fromLatin1(kLanguages[i])));
            EXPECT_EQ(platform::localizedString(c.id).toStdString(), expected[i]) << kLanguages[i] << " " << c.id;
        }
    }
    // Restores English after the loop left Arabic loaded.
    platform::installTranslations(QLocale(QLocale::English));
}

TEST(Localization, AnUnknownLanguageFallsBackToEnglish)
{
    // A language with no file falls back to English, and the call reports "en".
    EXPECT_EQ(platform::installTranslations(QLocale(QLocale::Japanese)), "en");
    EXPECT_EQ(platform::localizedString("cancel"), "Cancel");
    testsupport::LogCapture log;
    // An id with no text comes back unchanged and is logged, which the coverage test relies on
    // when comparing a text with its id.
    EXPECT_EQ(platform::localizedString("noSuchKeyAnywhere"), "noSuchKeyAnywhere");
    EXPECT_TRUE(log.contains("No text for the key \"noSuchKeyAnywhere\""));
}
