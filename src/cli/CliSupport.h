#pragma once

#include "core/imaging/Line.h"

#include <QCommandLineParser>
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <vector>

// Small helpers shared by the commands of vellumo-cli.
namespace cli {

// How every command ends.
enum class ExitStatus {
    Done = 0,
    Failed = 1,  // nothing found, or an input refused: a photo that cannot be read, a bad mask, ...
    Usage = 2,  // an unknown option, a missing argument, a malformed value
};

// The command line of one command: its options and arguments on a QCommandLineParser, with the
// help text generated from them. Every command takes -h/--help and --verbose (the engines' debug
// trace on standard error).
class CommandLine
{
public:
    // command: empty for the program's own line; description: what it does, in lines under 80
    // columns.
    CommandLine(const QString& command, const QString& description);

    void addOption(const QCommandLineOption& option);
    // An option the command cannot run without: in the synopsis, and its absence a usage error.
    void addRequiredOption(const QCommandLineOption& option);
    // Arguments are expected in the order they are added; syntax is how the synopsis shows them.
    void addPositional(const QString& name, const QString& description, const QString& syntax = {});
    // Without a call, exactly one argument for each addPositional(); max < 0: no upper limit.
    void setPositionalCount(int min, int max);
    // Everything after the first argument is left to it, options too: for a command's name.
    void leaveOptionsAfterFirstArgument();
    // Text after the option tables (rules, details), in lines under 80 columns.
    void setDetails(const QString& text);
    // What exit status 1 means for this command, in the help's table of exit statuses.
    void setFailureMeaning(const QString& text);

    // Parses the arguments after the command's name. Nothing when the command is to run; else the
    // status to end with: Done after printing the help, Usage after reporting a usage error.
    // Called once, after the options and arguments are added.
    std::optional<ExitStatus> parse(const QStringList& arguments);

    bool isSet(const QString& option) const;
    QString value(const QString& option) const;
    QString valueOr(const QString& option, const QString& fallback) const;
    QStringList positionals() const;
    // The option's whole number from min to max, fallback when it is not given; nothing when it is
    // not a whole number in that range.
    std::optional<int> number(const QString& option, int min, int max, int fallback) const;

    // "vellumo-cli smartmark --stroke <points> -o <file> [options] photo"
    QString synopsis() const;
    QString helpText() const;
    // Prints "vellumo-cli <command>: message" and where the help is on standard error.
    ExitStatus usageError(const QString& message) const;

private:
    QString m_command;
    QString m_description;
    QString m_details;
    QString m_failureMeaning;
    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_required;
    QStringList m_positionalSyntax;
    QStringList m_positionalNames;
    int m_minPositionals = -1;
    int m_maxPositionals = -1;
};

// The options every command names the same way: -o/--output for what it writes (a photo, a mask,
// a folder of photos), --json for a JSON report of what it found. what: the description.
QCommandLineOption outputOption(const QString& what, const QString& valueName = QStringLiteral("file"));
QCommandLineOption jsonOption(const QString& what);

// The photo upright (orientation metadata applied), transparency composed over white, or null
// with a message. Only a regular file (or a link to one) is opened: a pipe or a device would block
// the read or never end. Decoded at its full size (a mask must match it and the output keeps it)
// within Qt's allocation budget; a file declaring more pixels than any photo has is refused before
// decoding, as is a PNG with a chunk that declares more than the file holds, and a photo that ends
// early (a cut JPEG or PNG), which would decode with its missing part grey. transparency, when
// given, receives the photo's alpha (null when it is opaque) for writePhoto().
QImage loadPhoto(const QString& path, QString* error, QImage* transparency = nullptr);
// Writes a result photo: PNG for a ".png" name, else JPEG with the subsampling and quantisation of
// likePhoto when that is a JPEG (quality 0.95 otherwise), whole or not at all (written under a
// temporary name, synced, renamed: a kill leaves no part of it). A PNG of a photo that had
// transparency gets it back (shown: the photo as loaded, composed over white; transparency: its
// alpha from loadPhoto()).
bool writePhoto(const QImage& image, const QString& path, QString* error, const QImage& shown = {},
                const QImage& transparency = {}, const QString& likePhoto = {});

// A mask upright, as stored: its transparency is not composed over white, which would turn the
// transparent (kept) parts into white (repaired) ones.
QImage loadMask(const QString& path, QString* error);

// Whether output may be written: refused, with a message, when it exists as anything but a regular
// file (a device, a pipe, a folder) or when it is one of inputs under another name (the same file
// through a link, a hard link or another spelling of the path), since writing it would destroy
// what the command reads.
bool checkOutputPath(const QString& output, const QStringList& inputs, QString* error);

// "x1,y1 x2,y2 ..." in image pixels; nothing on a malformed list or a number that is not finite.
std::optional<std::vector<QPointF>> parseStroke(const QString& text);
// The points moved into bounds grown by margin on every side. Strokes are clamped before anything
// draws or crops with them: coordinates far outside the photo overflow the drawing's integer
// arithmetic.
std::vector<QPointF> clampStroke(const std::vector<QPointF>& points, QRectF bounds, double margin);
// "x,y,w,h"; nothing on a malformed or empty rectangle.
std::optional<QRectF> parseRect(const QString& text);

// The editor's canvas is about 390 points wide with the photo filling it, and crops smart-mark
// strokes with a 25-point margin; the same margin in image pixels.
double smartMarkMargin(QSize photoSize);
// The box around the points (at least one) grown by smartMarkMargin, within the photo.
QRectF strokeCrop(const std::vector<QPointF>& points, QSize photoSize);

// Segments joining consecutive stroke points, recorded against frameSize; one point is a tap.
std::vector<Line> strokeSegments(const std::vector<QPointF>& points, QSizeF frameSize);

// Keeps everything but the program's own lines off standard error (the decoders' warnings, the
// engines' log and debug lines, OpenCV's log, what libraries write there themselves) until
// setVerbose(); called once at the start. The program's own lines go to errorOutput().
void installQuietLogging();
std::FILE* errorOutput();
// --verbose: the log, the cutout engine's trace and OpenCV's log on standard error.
void setVerbose();

// Prints "vellumo-cli <command>: message" on standard error and returns ExitStatus::Failed.
ExitStatus refuse(const QString& command, const QString& message);

}  // namespace cli
