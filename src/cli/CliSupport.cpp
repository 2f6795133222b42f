/*
 * Shared command-line plumbing: CommandLine wraps a QCommandLineParser, adds --verbose and --help
 * when parse() runs, checks required options and argument counts, and builds the synopsis, help
 * and usage messages from what was added. Photos and masks go through one guarded reader that
 * refuses non-regular files, damaged or oversized images and slow decodes, each with its own
 * message. installQuietLogging() points descriptor 2 at /dev/null and keeps a private duplicate
 * for the program's own lines; setVerbose() later copies that duplicate back onto descriptor 2.
 * Parsing helpers turn stroke and rectangle text into geometry that is then clamped and cropped
 * against the photo.
 */
#include "cli/CliSupport.h"

#include "core/editor/RepairComposition.h"
#include "core/platform/DecodeBudget.h"
#include "core/platform/ImageFiles.h"
#include "core/platform/JpegEncoding.h"
#include "core/platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <opencv2/core/utils/logger.hpp>

#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <sys/stat.h>

namespace cli {

namespace {

// The name every message starts with; parse() also hands it to the parser as the program's own
// first argument.
const QString kProgram = QStringLiteral("vellumo-cli");

// Set by setVerbose() and read by quietHandler; atomic, so the handler may read it from whichever
// thread logs.
std::atomic<bool> g_verbose{false};
// The handler installed before quietHandler, to which a verbose run passes every message
// unchanged.
QtMessageHandler g_nextHandler = nullptr;
// The program's own standard error. Without --verbose the process's standard error (descriptor 2)
// is sent nowhere: some libraries write there themselves (libpng's "libpng error: ..." never goes
// through Qt), and only our lines are to be seen.
std::FILE* g_ownErrors = nullptr;
// The descriptor behind g_ownErrors; setVerbose() copies it back onto descriptor 2 so that lines
// libraries write there reach the terminal again.
int g_ownErrorsFd = -1;

// Without --verbose the log (the decoders' and the engines' lines, "tag2 < 0!!!") is dropped, so
// a refusal is one line; what stops the program is still said.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Verbose: every message, debug ones too, goes on to the previous handler.
    if (g_verbose.load()) {
        if (g_nextHandler)
            g_nextHandler(type, context, message);
        return;
    }
    // Quiet: only critical and fatal messages survive, as "<program>: message" on the private
    // error stream; debug, info and warning messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(errorOutput()) << kProgram << ": " << message << "\n";
}

// Called by installQuietLogging() (silent) and then setVerbose() (warnings), so the later call
// wins.
void setOpenCvLogLevel(cv::utils::logging::LogLevel level)
{
    // A level asked for in the environment stands.
    if (qEnvironmentVariableIsEmpty("OPENCV_LOG_LEVEL"))
        cv::utils::logging::setLogLevel(level);
}

// The option's name as a person types it: "-o" or "--stroke".
QString shownName(const QCommandLineOption& option)
{
    // The first name decides the form: {"o", "output"} shows as "-o", {"stroke"} as "--stroke"; a
    // long name of one letter would show with one dash as well.
    const QString name = option.names().constFirst();
    return name.size() == 1 ? QStringLiteral("-") + name : QStringLiteral("--") + name;
}

// The table of exit statuses that ends every help text; failureMeaning: what 1 means.
QString exitStatusText(const QString& failureMeaning)
{
    // An empty meaning selects the generic refusal text; commands call setFailureMeaning() to
    // describe their own.
    const QString meaning = failureMeaning.isEmpty()
        ? QStringLiteral("refused input: a photo or mask that cannot be read, an output that would overwrite an input")
        : failureMeaning;
    // The meaning wrapped under its own column, as Qt wraps option descriptions.
    constexpr int kWidth = 79;
    const QString indent(5, QLatin1Char(' '));
    // The first word follows "  1  " directly; each later word takes a space, or a new line
    // indented by five spaces when it would pass column 79. E.g. at column 75 a six-letter word
    // needs 75 + 1 + 6 = 82 > 79, so it starts a new line at column 5. A word longer than a line
    // is never broken, since column 5 never triggers a wrap.
    QString wrapped = QStringLiteral("  1  ");
    qsizetype column = wrapped.size();
    for (const QString& word : meaning.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > indent.size() && column + 1 + word.size() > kWidth) {
            wrapped += QLatin1Char('\n') + indent;
            column = indent.size();
        } else if (column > indent.size()) {
            wrapped += QLatin1Char(' ');
            ++column;
        }
        wrapped += word;
        column += word.size();
    }
    // Statuses 0 and 2 are fixed text; only the line for 1 varies, and the numbers match
    // ExitStatus.
    return QStringLiteral("Exit status:\n"
                          "  0  done\n"
                          "%1\n"
                          "  2  usage: an unknown option, a missing argument or option, a malformed value\n")
        .arg(wrapped);
}

}  // namespace

// Only stores the texts; options and arguments are added afterwards, and parse() comes last.
CommandLine::CommandLine(const QString& command, const QString& description)
    : m_command(command), m_description(description)
{}

void CommandLine::addOption(const QCommandLineOption& option)
{
    m_parser.addOption(option);
}

void CommandLine::addRequiredOption(const QCommandLineOption& option)
{
    // Registered with the parser like any option and also remembered, so parse() can report its
    // absence and synopsis() can show it before "[options]".
    m_parser.addOption(option);
    m_required.append(option);
}

void CommandLine::addPositional(const QString& name, const QString& description, const QString& syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    // The names give the "missing the argument" message; the syntax (the name when none is given)
    // is what synopsis() prints.
    m_positionalNames << name;
    m_positionalSyntax << (syntax.isEmpty() ? name : syntax);
}

void CommandLine::setPositionalCount(int min, int max)
{
    // A negative min (the default) makes parse() require exactly one argument per addPositional()
    // and ignore max; with min set, a negative max removes the upper bound.
    m_minPositionals = min;
    m_maxPositionals = max;
}

void CommandLine::leaveOptionsAfterFirstArgument()
{
    // Options after the first positional reach the command as positional arguments instead of
    // being parsed here.
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

void CommandLine::setDetails(const QString& text)
{
    m_details = text;
}

void CommandLine::setFailureMeaning(const QString& text)
{
    m_failureMeaning = text;
}

std::optional<ExitStatus> CommandLine::parse(const QStringList& arguments)
{
    // Every command's own options first in its help, then these.
    m_parser.addOption(QCommandLineOption(QStringLiteral("verbose"),
                                          QStringLiteral("Writes the engines' debug trace on standard error.")));
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")));
    // The parser takes the first element as the program's name, so kProgram is put before the
    // arguments.
    if (!m_parser.parse(QStringList{kProgram} + arguments)) {
        // Qt's "Unknown option 'x'." as the other messages read.
        QString error = m_parser.errorText();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        if (!error.isEmpty())
            error[0] = error[0].toLower();
        return usageError(error);
    }
    // Help is checked before --verbose and the required options, so "--help" alone prints the help
    // and ends with Done even when a required option is missing.
    if (m_parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << helpText();
        return ExitStatus::Done;
    }
    // Verbose logging starts here, before any input is read, so the decoders' warnings of this run
    // are shown.
    if (m_parser.isSet(QStringLiteral("verbose")))
        setVerbose();
    for (const QCommandLineOption& option : std::as_const(m_required)) {
        if (!m_parser.isSet(option.names().constFirst()))
            return usageError(QStringLiteral("missing the option %1").arg(shownName(option)));
    }
    const QStringList given = m_parser.positionalArguments();
    // Without setPositionalCount() both bounds equal the number of declared arguments. E.g. with
    // photo and mask declared and only "a.jpg" given, the message names 'mask' (index 1); past the
    // declared names it falls back to the first name.
    const qsizetype min = m_minPositionals < 0 ? m_positionalNames.size() : m_minPositionals;
    const qsizetype max = m_minPositionals < 0 ? m_positionalNames.size() : m_maxPositionals;
    if (given.size() < min)
        return usageError(QStringLiteral("missing the argument '%1'")
                              .arg(m_positionalNames.value(given.size(), m_positionalNames.value(0))));
    // given[max] is the first surplus argument: with max 2 and three given, the third is named.
    if (max >= 0 && given.size() > max)
        return usageError(QStringLiteral("unexpected argument '%1'").arg(given[max]));
    return std::nullopt;
}

bool CommandLine::isSet(const QString& option) const
{
    return m_parser.isSet(option);
}

QString CommandLine::value(const QString& option) const
{
    return m_parser.value(option);
}

QString CommandLine::valueOr(const QString& option, const QString& fallback) const
{
    // The fallback is returned only when the option is absent; a given empty value comes back as
    // it is.
    return m_parser.isSet(option) ? m_parser.value(option) : fallback;
}

QStringList CommandLine::positionals() const
{
    return m_parser.positionalArguments();
}

std::optional<int> CommandLine::number(const QString& option, int min, int max, int fallback) const
{
    // An absent option gives the fallback unchecked. A given one must pass toInt and the range:
    // with min 1, "--steps 0", "--steps 3.5" and "--steps x" all give nothing.
    if (!m_parser.isSet(option))
        return fallback;
    bool ok = false;
    const int v = m_parser.value(option).toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

QString CommandLine::synopsis() const
{
    QStringList parts{kProgram};
    if (!m_command.isEmpty())
        parts << m_command;
    for (const QCommandLineOption& option : m_required)
        parts << shownName(option) + QStringLiteral(" <") + option.valueName() + QLatin1Char('>');
    parts << QStringLiteral("[options]");
    parts << m_positionalSyntax;
    return parts.join(QLatin1Char(' '));
}

QString CommandLine::helpText() const
{
    // Qt's text starts with its own usage line (naming the program as it was started); the
    // option and argument tables follow.
    const QString generated = m_parser.helpText();
    // Qt's usage line is cut off after the first newline (a text without one stays whole); the
    // synopsis and the description take its place.
    QString text = QStringLiteral("Usage: ") + synopsis() + QLatin1Char('\n') + m_description + QLatin1Char('\n')
        + generated.mid(generated.indexOf(QLatin1Char('\n')) + 1);
    if (!m_details.isEmpty())
        text += QLatin1Char('\n') + m_details + QLatin1Char('\n');
    text += QLatin1Char('\n') + exitStatusText(m_failureMeaning);
    return text;
}

ExitStatus CommandLine::usageError(const QString& message) const
{
    // The program's own line, with an empty command, is named without a command word.
    const QString name = m_command.isEmpty() ? kProgram : kProgram + QLatin1Char(' ') + m_command;
    QTextStream(errorOutput()) << name << ": " << message << "\nUsage: " << synopsis() << "\n'" << name
                        << " --help' describes the options.\n";
    return ExitStatus::Usage;
}

QCommandLineOption outputOption(const QString& what, const QString& valueName)
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")}, what, valueName);
}

QCommandLineOption jsonOption(const QString& what)
{
    return QCommandLineOption(QStringLiteral("json"), what, QStringLiteral("file"));
}

namespace {

// stat() of path, following links; false when it does not exist or cannot be examined.
bool statOf(const QString& path, struct stat* info)
{
    // QFile::encodeName gives the path in the file system's local encoding for the C call.
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

QImage readImage(const QString& path, const char* what, QString* error)
{
    // Examined before anything opens it: opening a pipe waits for a writer.
    struct stat info {};
    // A path that cannot be stat'ed (absent, no permission) passes here, and the open below
    // reports it with its own error.
    if (statOf(path, &info) && !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("cannot read the %1 '%2': not a regular file").arg(QLatin1String(what), path);
        return {};
    }
    // A chunk declaring more than the file holds is refused before a decoder allocates for it.
    if (const auto overrun = platform::pngChunkOverrun(path)) {
        *error = QStringLiteral("cannot read the %1 '%2': it is damaged (a chunk declares %3 bytes where the file has %4 "
                                "left)")
                     .arg(QLatin1String(what), path)
                     .arg(overrun->declared)
                     .arg(overrun->left);
        return {};
    }
    // After a failed read, the file's budgetUsedUp() tells a decode that ran out of time from a
    // damaged file.
    platform::BudgetedImageFile file(path);
    if (!file.openForDecoding()) {
        *error = QStringLiteral("cannot read the %1 '%2': %3").arg(QLatin1String(what), path, file.errorString());
        return {};
    }
    // The name's suffix first, as a reader given the path does: some formats are known by it only.
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    // Orientation metadata is applied to the decoded image, so the photo comes out upright.
    reader.setAutoTransform(true);
    if (platform::declaresOversizedImage(reader)) {
        *error = QStringLiteral("cannot read the %1 '%2': it declares %3 x %4 pixels, more than any photo has")
                     .arg(QLatin1String(what), path)
                     .arg(reader.size().width())
                     .arg(reader.size().height());
        return {};
    }
    // Kept before reading: after a failed read, the declared size is what tells an image too large
    // for the allocation budget from a broken one.
    const QSize declared = reader.size();
    QImage image = reader.read();
    // Causes are tried in order: too many pixels for the allocation budget, then the time budget
    // (its count divided by 1000, e.g. 2500 shows as "2 s"), then the reader's own message. On
    // success error is left untouched, so callers test the image, not the error.
    if (image.isNull() && platform::exceedsDecodingBudget(declared))
        *error = QStringLiteral("cannot read the %1 '%2': at %3 x %4 pixels it does not fit the %5 MiB an image may take "
                                "(at most about %6 megapixels)")
                     .arg(QLatin1String(what), path)
                     .arg(declared.width())
                     .arg(declared.height())
                     .arg(platform::kImageAllocationLimitMiB)
                     .arg(platform::kMaxWholeDecodeMegapixels);
    else if (image.isNull() && file.budgetUsedUp())
        *error = QStringLiteral("cannot read the %1 '%2': decoding it took longer than %3 s")
                     .arg(QLatin1String(what), path)
                     .arg(file.budget().count() / 1000);
    else if (image.isNull())
        *error = QStringLiteral("cannot read the %1 '%2': %3").arg(QLatin1String(what), path, reader.errorString());
    return image;
}

}  // namespace

QImage loadPhoto(const QString& path, QString* error, QImage* transparency)
{
    // A photo cut short decodes with its missing part grey and no error: repaired, it would be
    // written as a result that is mostly grey. Refused, as any photo that cannot be read whole.
    // Before decoding: a cut PNG would fail with the decoder's own words, a cut JPEG not at all.
    struct stat info {};
    // Only an existing regular file without a chunk overrun is tested here; the other cases go on
    // to readImage(), which words their refusals.
    if (statOf(path, &info) && S_ISREG(info.st_mode) && !platform::pngChunkOverrun(path)
        && platform::isTruncatedImage(path)) {
        *error = QStringLiteral("cannot read the photo '%1': it ends early (a cut file?)").arg(path);
        return {};
    }
    QImage read = readImage(path, "photo", error);
    // The alpha is taken before composing over white, which discards it.
    if (transparency)
        *transparency = platform::alphaPlane(read);
    // A failed read arrives here as a null image, with error already set.
    return platform::composedOverWhite(std::move(read));
}

bool writePhoto(const QImage& image, const QString& path, QString* error, const QImage& shown,
                const QImage& transparency, const QString& likePhoto)
{
    // The suffix alone picks the format, case-insensitively: "out.PNG" is PNG, while "out.jpeg",
    // "out.tif" or no suffix give JPEG.
    const bool png = QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0;
    platform::JpegSettings like;
    // For PNG likePhoto is not read; for JPEG without likePhoto the default-constructed
    // JpegSettings are used.
    if (!png && !likePhoto.isEmpty())
        like = platform::jpegSettingsOfFile(likePhoto);
    const QByteArray data = png ? platform::pngData(repaircomposition::withTransparency(image, shown, transparency))
                                : platform::jpegDataWith(image, like);
    // An encoder that yields no bytes and a failed write give the same message.
    if (data.isEmpty() || !platform::writeAtomically(path, data)) {
        *error = QStringLiteral("cannot write '%1'").arg(path);
        return false;
    }
    return true;
}

QImage loadMask(const QString& path, QString* error)
{
    // The same guarded reader as for photos, without the truncation check and without composing
    // over white.
    return readImage(path, "mask", error);
}

bool checkOutputPath(const QString& output, const QStringList& inputs, QString* error)
{
    struct stat target {};
    // A stat failure counts as a new file; the later write reports any other reason it fails.
    if (!statOf(output, &target))
        return true;  // a new file
    if (!S_ISREG(target.st_mode)) {
        *error = QStringLiteral("the output '%1' exists and is not a regular file").arg(output);
        return false;
    }
    for (const QString& input : inputs) {
        struct stat source {};
        // Device and inode identify the file whatever the path says, so a symlink, a hard link or
        // a "./x" spelling of an input is caught. An input that cannot be stat'ed is not compared.
        if (statOf(input, &source) && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            *error = QStringLiteral("the output '%1' is the input '%2'").arg(output, input);
            return false;
        }
    }
    return true;
}

std::optional<std::vector<QPointF>> parseStroke(const QString& text)
{
    std::vector<QPointF> points;
    // Pairs are split on any run of whitespace, and each must hold exactly one comma, so "1,2 3"
    // and "1,2,3" are refused.
    const QStringList pairs = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const QStringList xy = pair.split(',');
        bool okX = false;
        bool okY = false;
        if (xy.size() != 2)
            return std::nullopt;
        const double x = xy[0].toDouble(&okX);
        const double y = xy[1].toDouble(&okY);
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
            return std::nullopt;
        points.emplace_back(x, y);
    }
    // Empty or all-whitespace text gives no points and is refused.
    if (points.empty())
        return std::nullopt;
    return points;
}

std::optional<QRectF> parseRect(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    // Width and height, not corners: "10,20,30,40" spans x 10 to 40 and y 20 to 60. isEmpty()
    // refuses a zero or negative width or height.
    const QRectF rect(v[0], v[1], v[2], v[3]);
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

std::vector<QPointF> clampStroke(const std::vector<QPointF>& points, QRectF bounds, double margin)
{
    // E.g. bounds 0,0,100,100 with margin 10 clamp (-50, 200) to (-10, 110).
    const QRectF grown = bounds.adjusted(-margin, -margin, margin, margin);
    std::vector<QPointF> clamped;
    clamped.reserve(points.size());
    for (const QPointF& p : points)
        clamped.emplace_back(std::clamp(p.x(), grown.left(), grown.right()),
                             std::clamp(p.y(), grown.top(), grown.bottom()));
    return clamped;
}

double smartMarkMargin(QSize photoSize)
{
    // Only the width counts: a 3900-pixel-wide photo gets 250 pixels, a 390-wide one 25.
    return 25.0 * photoSize.width() / 390.0;
}

QRectF strokeCrop(const std::vector<QPointF>& points, QSize photoSize)
{
    const double m = smartMarkMargin(photoSize);
    // points[0] seeds the box, so an empty list must not reach here.
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QRectF grown(QPointF(minX - m, minY - m), QPointF(maxX + m, maxY + m));
    // E.g. points (100,100) and (200,150) on a 3900 x 2600 photo: the 250-pixel margin grows the
    // box to (-150,-150)-(450,400), clipped to (0,0)-(450,400).
    return grown.intersected(QRectF(QPointF(0, 0), QSizeF(photoSize)));
}

std::vector<Line> strokeSegments(const std::vector<QPointF>& points, QSizeF frameSize)
{
    std::vector<Line> lines;
    const auto add = [&](QPointF a, QPointF b) {
        Line line;
        line.begin = a;
        line.end = b;
        line.frameSize = frameSize;
        lines.push_back(line);
    };
    // n points give n - 1 segments; a single point becomes one zero-length segment, so a tap still
    // marks; an empty list gives none.
    if (points.size() == 1)
        add(points[0], points[0]);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        add(points[i], points[i + 1]);
    return lines;
}

std::FILE* errorOutput()
{
    // stderr before installQuietLogging(), or when it could not set up the private stream.
    return g_ownErrors ? g_ownErrors : stderr;
}

void installQuietLogging()
{
    // The static's initialiser runs once per process, so repeated calls install no second handler
    // or descriptor; the OpenCV level below is set on every call.
    static const bool installed = [] {
        g_nextHandler = qInstallMessageHandler(quietHandler);
        // A close-on-exec duplicate of standard error at descriptor 3 or above, so it never takes
        // 0, 1 or 2.
        const int own = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        std::FILE* stream = own >= 0 ? ::fdopen(own, "w") : nullptr;
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Descriptor 2 is redirected only when both the private stream and /dev/null are
        // available; otherwise errorOutput() stays stderr and nothing is silenced at the
        // descriptor level.
        if (stream && nowhere >= 0) {
            // Unbuffered, so each line is written as soon as it is put.
            std::setvbuf(stream, nullptr, _IONBF, 0);
            // Flushing first lets anything already buffered for stderr reach the terminal before
            // descriptor 2 goes to /dev/null.
            std::fflush(stderr);
            ::dup2(nowhere, STDERR_FILENO);
            g_ownErrors = stream;
            g_ownErrorsFd = own;
#if defined(__SANITIZE_ADDRESS__)
            // A sanitizer's report is never chatter.
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(own)));
#endif
        } else if (own >= 0 && !stream) {
            ::close(own);
        }
        // Descriptor 2 now holds its own reference to /dev/null, so this descriptor is no longer
        // needed.
        if (nowhere >= 0)
            ::close(nowhere);
        return true;
    }();
    Q_UNUSED(installed)
    setOpenCvLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

void setVerbose()
{
    g_verbose = true;
    // Copies the saved terminal descriptor back onto 2, so output written straight to descriptor 2
    // shows again; without the private stream nothing changes here.
    if (g_ownErrorsFd >= 0)
        ::dup2(g_ownErrorsFd, STDERR_FILENO);
    platform::setCutoutTraceOutput(stderr);
    // OpenCV's informational lines go to standard output, which carries only results.
    setOpenCvLogLevel(cv::utils::logging::LOG_LEVEL_WARNING);
}

ExitStatus refuse(const QString& command, const QString& message)
{
    // The same stream as usage errors, so refusals and usage errors go to the same place, with or
    // without --verbose.
    QTextStream(errorOutput()) << kProgram << ' ' << command << ": " << message << "\n";
    return ExitStatus::Failed;
}

}  // namespace cli
