/*
 * Repairs a list of photos, each with the one mask of the same base name. run parses options,
 * gathers photos from the arguments and an optional list, keeps one hash-chosen shard if asked,
 * and settles from names alone which jobs fail or are skipped, before any photo is read. BatchRun
 * then keeps up to --jobs photos under way: each is read on the global pool, repaired by a
 * RepairSession on the main thread, and written on the pool. Every path ends in finish, which
 * records the outcome in the shared Job vector, redraws the bar and starts the next. Afterwards
 * run prints a line per job and the counts, and fails if any photo failed.
 */
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/RepairJob.h"
#include "core/editor/RepairSession.h"
#include "core/platform/Dispatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

#include <opencv2/core/utility.hpp>

#include <unistd.h>

namespace cli {
namespace {

// Used both as the command's name and as the prefix of its refusals.
const char* const kName = "batch";

// Waiting means not yet settled; jobs already Failed or Skipped from names are never started, and
// one still Waiting at the end is reported as failed.
enum class Outcome { Waiting, Done, Failed, Skipped };

// One per photo, in input order; BatchRun and the report both index this same vector.
struct Job
{
    QString photo;  // as given
    QString mask;  // empty when none matched (then message says why)
    QString out;
    Outcome outcome = Outcome::Waiting;
    QString message;
    // From start to finish of the photo's work; stays 0 for jobs settled from names.
    qint64 milliseconds = 0;
};

// The masks folder's image files by name without the last extension.
QHash<QString, QStringList> masksByName(const QString& folder)
{
    // Suffixes are compared case-insensitively against Qt's readable formats, so IMG.PNG counts.
    QSet<QString> readable;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        readable.insert(QString::fromLatin1(format).toLower());
    QHash<QString, QStringList> masks;
    // The key is the name before the last dot ("a.b.png" gives "a.b"); several files with one key
    // give a list of several, which the job refuses.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (readable.contains(file.suffix().toLower()))
            masks[file.completeBaseName()].append(file.filePath());
    }
    return masks;
}

// The share of the photos one of N runs takes: K/N, K from 0 to N - 1.
struct Shard
{
    // 0/1 is the whole collection.
    quint64 index = 0;
    quint64 count = 1;
};

// Up to 9 digits on each side, so both numbers fit; "3/3" and "1/0" are refused, "0/1" and "01/04"
// accepted, and surrounding spaces are not.
std::optional<Shard> parseShard(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,9})/([0-9]{1,9})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const Shard shard{match.captured(1).toULongLong(), match.captured(2).toULongLong()};
    if (shard.count == 0 || shard.index >= shard.count)
        return std::nullopt;
    return shard;
}

// Which of count shards a photo belongs to: by its file name alone, so that every machine of a
// cluster, whatever folder the collection is mounted at, cuts the same list the same way; and by a
// hash that is the same in every build and on every machine (not qHash, which is seeded per run).
quint64 shardOf(const QString& photo, quint64 count)
{
    // The first 8 bytes of the SHA-256 of the bare file name, read big-endian and taken modulo
    // count; photos with the same name in different folders therefore share a shard.
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(photo).fileName().toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<quint64>(digest.constData()) % count;
}

// JPEG and PNG keep their name; anything else becomes base name + .png ("a.tiff" gives "a.png"),
// which can collide with a real a.png, a clash run refuses.
QString outputName(const QFileInfo& photo)
{
    const QString suffix = photo.suffix().toLower();
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "png")
        return photo.fileName();
    return photo.completeBaseName() + QStringLiteral(".png");
}

// One line on standard error, redrawn in place; only on a terminal, so logs and pipes stay clean.
class ProgressBar
{
public:
    // Decided once, when the bar is made.
    ProgressBar() : m_shown(isatty(fileno(errorOutput())) == 1) {}

    void show(int finished, int failed, int total)
    {
        if (!m_shown || total == 0)
            return;
        constexpr int kWidth = 30;
        // Integer share of the 30 cells: 7 of 20 photos fill 7*30/20 = 10. "\r" returns to the
        // line's start and "\x1b[K" erases what a longer earlier line left.
        const int filled = finished * kWidth / total;
        QString line = QStringLiteral("\r[%1%2] %3/%4 photos")
                           .arg(QString(filled, '#'), QString(kWidth - filled, '-'))
                           .arg(finished)
                           .arg(total);
        if (failed > 0)
            line += QStringLiteral(", %1 failed").arg(failed);
        QTextStream(errorOutput()) << line << "\x1b[K" << Qt::flush;
    }

    void clear()
    {
        // Erases the bar's line before the report is printed.
        if (m_shown)
            QTextStream(errorOutput()) << "\r\x1b[K" << Qt::flush;
    }

private:
    bool m_shown;
};

// Keeps up to `parallel` photos under way. Each photo is read and written on the global pool;
// between the two the editor's RepairSession runs its engine there too and hands the result
// back to this (the main) thread, where the sessions live.
class BatchRun : public QObject
{
public:
    // Jobs settled from names count as finished from the start, so the bar starts past them and
    // their failures.
    BatchRun(std::vector<Job>& jobs, const RepairOptions& options, int parallel, ProgressBar& bar)
        : m_jobs(jobs), m_options(options), m_parallel(parallel), m_bar(bar)
    {
        for (const Job& job : m_jobs)
            m_finished += job.outcome != Outcome::Waiting;
        m_failed = int(std::count_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.outcome == Outcome::Failed; }));
    }

    void run()
    {
        m_bar.show(m_finished, m_failed, int(m_jobs.size()));
        // fill starts the first jobs; the loop runs only when some are under way, since otherwise
        // no finish call would come to quit it.
        fill();
        if (m_inFlight > 0)
            m_loop.exec();
    }

private:
    // Skips settled jobs, starts Waiting ones until m_parallel are under way, and quits the loop
    // once every job is handed out and none is under way; it is called again from each finish.
    void fill()
    {
        while (m_inFlight < m_parallel && m_next < m_jobs.size()) {
            const size_t index = m_next++;
            if (m_jobs[index].outcome == Outcome::Waiting)
                start(index);
        }
        if (m_inFlight == 0 && m_next >= m_jobs.size())
            m_loop.quit();
    }

    void start(size_t index)
    {
        // Counted before dispatch, so the fill loop sees the slot taken at once.
        ++m_inFlight;
        const QString photo = m_jobs[index].photo;
        const QString mask = m_jobs[index].mask;
        // The pool work gets values only; the way back carries this guard and the raw self, and
        // the timer is shared across read, repair and write.
        const QPointer<QObject> guard(this);
        auto* self = this;
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        platform::dispatchGlobal([self, guard, index, photo, mask, timer] {
            QString error;
            auto input = readRepairInput(photo, mask, &error);
            platform::dispatchMainIfAlive(guard, [self, index, input = std::move(input), error, timer] {
                // A photo or mask that cannot be read fails the job with the reader's message.
                if (!input) {
                    self->finish(index, Outcome::Failed, error, timer->elapsed());
                    return;
                }
                self->repair(index, *input, timer);
            });
        });
    }

    void repair(size_t index, const RepairInput& input, const std::shared_ptr<QElapsedTimer>& timer)
    {
        // Parented to this; each outcome handler releases it with deleteLater, as the session is
        // the sender of the signal being handled.
        auto* session = new RepairSession(this);
        session->setMaxResolution(m_options.maxResolution);
        // As with repair: the engine was named, so a model that does not load fails the photo.
        session->setGoesOnAfterFailedLoad(false);
        // Copies for the later handler, which runs after this call returns.
        const QString out = m_jobs[index].out;
        const QString engine = m_options.engineName;
        const QImage shown = input.photo;
        const QImage transparency = input.transparency;
        const QString photo = m_jobs[index].photo;
        connect(session, &RepairSession::resultReady, this,
                [this, session, index, out, engine, timer, shown, transparency, photo](const QImage& composed, bool stored) {
                    session->deleteLater();
                    // A run that stored nothing fails with the engine's name.
                    if (!stored) {
                        finish(index, Outcome::Failed, QStringLiteral("the %1 engine gave no result").arg(engine),
                               timer->elapsed());
                        return;
                    }
                    const QPointer<QObject> guard(this);
                    auto* self = this;
                    // Writing goes back to the pool; shown, transparency and the photo's name go
                    // to writePhoto with the result.
                    platform::dispatchGlobal([self, guard, index, out, composed, timer, shown, transparency, photo] {
                        QString error;
                        const bool written = writePhoto(composed, out, &error, shown, transparency, photo);
                        platform::dispatchMainIfAlive(guard, [self, index, written, error, timer] {
                            self->finish(index, written ? Outcome::Done : Outcome::Failed, error, timer->elapsed());
                        });
                    });
                });
        connect(session, &RepairSession::runFailed, this, [this, session, index, timer](const QString& message) {
            session->deleteLater();
            finish(index, Outcome::Failed, message, timer->elapsed());
        });
        // A false return fails the job at once.
        if (!session->goWith(input.photo, input.mask, QRectF(input.marked), m_options.type, m_options.scaleFactor)) {
            session->deleteLater();
            finish(index, Outcome::Failed, QStringLiteral("the mask marks nothing to repair"), timer->elapsed());
        }
    }

    // The only place m_inFlight drops: every started job must arrive here once, or fill never
    // quits the loop.
    void finish(size_t index, Outcome outcome, const QString& message, qint64 milliseconds)
    {
        Job& job = m_jobs[index];
        job.outcome = outcome;
        job.message = message;
        job.milliseconds = milliseconds;
        --m_inFlight;
        ++m_finished;
        m_failed += outcome == Outcome::Failed;
        m_bar.show(m_finished, m_failed, int(m_jobs.size()));
        fill();
    }

    std::vector<Job>& m_jobs;
    const RepairOptions m_options;
    const int m_parallel;
    ProgressBar& m_bar;
    // run blocks in this loop; replies from the pool arrive through it.
    QEventLoop m_loop;
    // The next job fill looks at; it only grows.
    size_t m_next = 0;
    int m_inFlight = 0;
    int m_finished = 0;
    int m_failed = 0;
};

ExitStatus run(const QStringList& arguments)
{
    CommandLine line(kName, QStringLiteral(
        "Repairs many photos with their masks, each as 'vellumo-cli repair' does,\n"
        "several at a time (--jobs, default: one per core).\n"
        "\n"
        "The mask of a photo is the one image file in the --masks folder whose name\n"
        "without its last extension is the photo's (IMG_1.jpg takes IMG_1.png);\n"
        "white = repair. The result goes to the --output folder under the photo's\n"
        "name (a photo that is neither JPEG nor PNG gives a PNG). An existing file\n"
        "there is left alone and the photo skipped, unless --overwrite. Standard\n"
        "output: one line per photo (done, failed or skipped), then the counts; a\n"
        "progress bar goes to standard error when it is a terminal."));
    line.addRequiredOption(QCommandLineOption(QStringLiteral("masks"), QStringLiteral("The folder of the masks."),
                                              QStringLiteral("folder")));
    line.addRequiredOption(outputOption(QStringLiteral("The folder the repaired photos go to (made when missing)."),
                                        QStringLiteral("folder")));
    line.addOption(QCommandLineOption(QStringLiteral("list"),
                                      QStringLiteral("Adds the photos named in this file, one per line ('-': standard "
                                                     "input)."),
                                      QStringLiteral("file")));
    line.addOption(QCommandLineOption(QStringLiteral("overwrite"),
                                      QStringLiteral("Replaces results that exist instead of skipping their photos.")));
    line.addOption(QCommandLineOption(QStringLiteral("jobs"),
                                      QStringLiteral("Photos under way at once, 1 to 256 (default: one per core)."),
                                      QStringLiteral("n")));
    line.addOption(QCommandLineOption(QStringLiteral("shard"),
                                      QStringLiteral("Takes only share K of N (K from 0 to N - 1) of the photos, chosen "
                                                     "by a hash of each file name: N runs with the same photos, K = 0 "
                                                     "to N - 1, repair each photo exactly once (a cluster's array "
                                                     "job)."),
                                      QStringLiteral("K/N")));
    addRepairOptions(line);
    line.addPositional(QStringLiteral("photos"), QStringLiteral("The photos to repair (or none, with --list)."),
                       QStringLiteral("[photos...]"));
    line.setPositionalCount(0, -1);
    line.setFailureMeaning(QStringLiteral("a photo failed (its line says why), or refused input: a masks folder that "
                                          "does not exist, an output folder that cannot be made, a list that cannot "
                                          "be read"));
    // A returned status ends the command with it.
    if (const auto status = line.parse(arguments))
        return *status;
    QString error;
    const auto options = repairOptions(line, &error);
    if (!options)
        return line.usageError(error);
    // Range 1..256, defaulting to the machine's ideal thread count.
    const auto jobCount = line.number(QStringLiteral("jobs"), 1, 256, QThread::idealThreadCount());
    if (!jobCount)
        return line.usageError(QStringLiteral("--jobs is a number from 1 to 256"));
    const int parallel = *jobCount;
    // Positionals or --list are required; a list that names nothing is caught below.
    if (line.positionals().isEmpty() && !line.isSet(QStringLiteral("list")))
        return line.usageError(QStringLiteral("no photos given"));
    std::optional<Shard> shard;
    if (line.isSet(QStringLiteral("shard"))) {
        shard = parseShard(line.value(QStringLiteral("shard")));
        if (!shard)
            return line.usageError(QStringLiteral("--shard takes K/N with N at least 1 and K from 0 to N - 1, not \"%1\"")
                                       .arg(line.value(QStringLiteral("shard"))));
    }
    // Checked before any list is read or folder made.
    if (!engineInstalled(*options, &error))
        return refuse(kName, error);

    QStringList photos = line.positionals();
    if (line.isSet(QStringLiteral("list"))) {
        const QString listPath = line.value(QStringLiteral("list"));
        QFile list(listPath);
        bool opened = false;
        // "-" reads the list from standard input.
        if (listPath == "-")
            opened = list.open(stdin, QIODevice::ReadOnly | QIODevice::Text);
        else
            opened = list.open(QIODevice::ReadOnly | QIODevice::Text);
        if (!opened)
            return refuse(kName, QStringLiteral("cannot read the list '%1'").arg(listPath));
        while (!list.atEnd()) {
            // Each line is trimmed and blank lines are dropped; nothing else is parsed.
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            if (!line.isEmpty())
                photos << line;
        }
    }
    // Reached only with --list and no positionals, so the message names the list.
    if (photos.isEmpty())
        return refuse(kName, QStringLiteral("the list '%1' names no photos").arg(line.value(QStringLiteral("list"))));
    // Kept before sharding for the summary line.
    const qsizetype allPhotos = photos.size();
    if (shard) {
        // A share may be empty (few photos, many shards): a run with nothing to do is done.
        QStringList mine;
        for (const QString& photo : std::as_const(photos)) {
            if (shardOf(photo, shard->count) == shard->index)
                mine << photo;
        }
        photos = mine;
    }
    const QString maskFolder = line.value(QStringLiteral("masks"));
    // The masks folder is checked even when the shard is empty.
    if (!QFileInfo(maskFolder).isDir())
        return refuse(kName, QStringLiteral("the masks folder '%1' does not exist").arg(maskFolder));
    const QString outFolder = line.value(QStringLiteral("output"));
    if (!QDir().mkpath(outFolder))
        return refuse(kName, QStringLiteral("cannot make the output folder '%1'").arg(outFolder));
    const bool overwrite = line.isSet(QStringLiteral("overwrite"));

    // Everything that can be decided from names alone is decided before the first photo is read.
    const QHash<QString, QStringList> masks = masksByName(maskFolder);
    std::vector<Job> jobs;
    jobs.reserve(size_t(photos.size()));
    QHash<QString, QString> outputs;  // absolute output path -> the photo that writes it
    for (const QString& photo : photos) {
        Job job;
        job.photo = photo;
        const QFileInfo info(photo);
        job.out = QDir(outFolder).filePath(outputName(info));
        // Absolute paths, so two spellings of one folder still collide.
        const QString absoluteOut = QFileInfo(job.out).absoluteFilePath();
        // "IMG_1.jpg" looks up "IMG_1", which finds "IMG_1.png".
        const QStringList candidates = masks.value(info.completeBaseName());
        // The first matching case wins: no mask, several masks, output already claimed, existing
        // output without --overwrite, then checkOutputPath's refusal.
        if (candidates.isEmpty()) {
            job.outcome = Outcome::Failed;
            job.message = QStringLiteral("no mask named %1.* in %2").arg(info.completeBaseName(), maskFolder);
        } else if (candidates.size() > 1) {
            job.outcome = Outcome::Failed;
            job.message = QStringLiteral("several masks: %1").arg(candidates.join(", "));
        } else if (outputs.contains(absoluteOut)) {
            job.outcome = Outcome::Failed;
            job.message = QStringLiteral("%1 is written for %2 already").arg(job.out, outputs.value(absoluteOut));
        } else if (!overwrite && QFileInfo::exists(job.out)) {
            job.outcome = Outcome::Skipped;
            job.message = QStringLiteral("%1 exists (--overwrite replaces it)").arg(job.out);
        } else if (QString refused; !checkOutputPath(job.out, {photo, candidates.first()}, &refused)) {
            job.outcome = Outcome::Failed;
            job.message = refused;
        } else {
            job.mask = candidates.first();
        }
        // Recorded whatever the outcome, so any later photo with the same output path is refused.
        outputs.insert(absoluteOut, photo);
        jobs.push_back(std::move(job));
    }

    // Each engine run spreads over OpenCV's threads as well; with several photos under way the
    // cores are shared out between them instead of each run asking for all of them. (The
    // engines' results do not depend on the number of threads.)
    const int cores = QThread::idealThreadCount();
    // 16 cores and 4 jobs give 4 threads each; 3 cores and 8 jobs give 1.
    cv::setNumThreads(std::max(1, cores / parallel));

    ProgressBar bar;
    QElapsedTimer clock;
    clock.start();
    // Blocks until every job is settled.
    BatchRun(jobs, *options, parallel, bar).run();
    const double seconds = double(clock.elapsed()) / 1000.0;
    bar.clear();

    int done = 0, failed = 0, skipped = 0;
    QTextStream out(stdout);
    for (const Job& job : jobs) {
        switch (job.outcome) {
        case Outcome::Done:
            ++done;
            out << "done     " << job.photo << " -> " << job.out << " (" << job.milliseconds << " ms)\n";
            break;
        case Outcome::Skipped:
            ++skipped;
            out << "skipped  " << job.photo << ": " << job.message << "\n";
            break;
        case Outcome::Failed:
        // A job still Waiting counts as failed.
        case Outcome::Waiting:
            ++failed;
            out << "failed   " << job.photo << ": " << job.message << "\n";
            break;
        }
    }
    out << "batch: " << done << " done, " << failed << " failed, " << skipped << " skipped of " << jobs.size()
        << " photos";
    if (shard)
        out << " (shard " << shard->index << "/" << shard->count << " of " << allPhotos << ")";
    out << " in " << QString::number(seconds, 'f', 1) << " s, " << parallel << " at a time";
    // 30 done in 90 s gives 20.0 photos per minute.
    if (done > 0 && seconds > 0)
        out << " (" << QString::number(60.0 * done / seconds, 'f', 1) << " photos per minute)";
    out << "\n";
    // Skipped photos alone do not make the command fail.
    return failed > 0 ? ExitStatus::Failed : ExitStatus::Done;
}

}  // namespace

// Registers the command's name, summary and entry point.
Command batchCommand()
{
    return {kName, "repair many photos with their masks, several at a time", run};
}

}  // namespace cli
