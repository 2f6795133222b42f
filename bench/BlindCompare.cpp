// A blind comparison of two repair roads on real photos: sheets that show a hole's neighbourhood
// with the hole marked and the two repairs in random order under the neutral labels A and B, a key
// kept apart from them, and a tally of the grades and preferences given on the sheets.
//
//   vellumo_blind_compare make --cases FILE --photos DIR --out DIR --a NAME=CLI --b NAME=CLI
//                              [--set heldout|tuning|all] [--reuse NAME]
//     Cuts every hole of the set into its photo (DIR/NAME.png), repairs it with each road
//     (`CLI repair in.png mask.png -o out.png --engine patchmatch` and the options after CLI in
//     "NAME=CLI --structure", or G'MIC's inpaint_matchpatch for the road named gmic), and writes OUT/sheets/sheet-NN.png in a shuffled order, the key
//     OUT/key/key.csv, the wall times OUT/times.csv and every input and output in OUT/work.
//     --reuse NAME keeps that road's outputs from an earlier run of the same cases (a fixed baseline).
//   vellumo_blind_compare photos --list photos.txt --from DIR --out DIR
//     Brings each listed photo (DIR/PACKAGE/PATH) to a longer side of at most 1800 px as OUT/NAME.png.
//   vellumo_blind_compare tally --key OUT/key/key.csv --grades GRADES.csv [--work OUT/work]
//     GRADES.csv: sheet,A,B,preferred with grades 1 to 5 and preferred A, B or = (a tie).
//     Prints, per set and family, each road's mean grade, its grades of 1, and the preferences;
//     with --work, also how often the repair the no-reference score (fillquality) puts first is
//     the one preferred blind, over the sheets that are not ties.
#include "core/engines/FillQuality.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct HoleCase
{
    int id = 0;  // line order in the cases file, from 1
    QString set, family, photo, shape;
    std::vector<double> values;
};

std::vector<HoleCase> readCases(const QString& path)
{
    std::vector<HoleCase> cases;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "cannot read " << path << "\n";
        return cases;
    }
    int id = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() < 5) {
            err() << "ignored: " << line << "\n";
            continue;
        }
        HoleCase c;
        c.id = ++id;
        c.set = parts[0];
        c.family = parts[1];
        c.photo = parts[2];
        c.shape = parts[3];
        for (int i = 4; i < parts.size(); ++i)
            c.values.push_back(parts[i].toDouble());
        cases.push_back(c);
    }
    return cases;
}

cv::Mat holeOf(const HoleCase& c, cv::Size size)
{
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    const double w = size.width, h = size.height;
    const auto& v = c.values;
    if (c.shape == "ellipse" && v.size() >= 4) {
        cv::ellipse(hole, cv::Point(int(v[0] * w), int(v[1] * h)), cv::Size(int(v[2] * w), int(v[3] * h)), 0, 0, 360,
                    cv::Scalar(255), cv::FILLED);
    } else if (c.shape == "wire" && v.size() >= 6) {
        std::vector<cv::Point> points;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            points.emplace_back(int((v[1] + (v[3] - v[1]) * t) * (w - 1)),
                                int((v[2] + (v[4] - v[2]) * t + v[5] * 4 * t * (1 - t)) * (h - 1)));
        }
        cv::polylines(hole, points, false, cv::Scalar(255), int(v[0]), cv::LINE_8);
    }
    return hole;
}

struct Road
{
    QString name;
    QString cli;  // empty for G'MIC
    QStringList options;  // given to `repair` after the engine, such as --structure
};

// NAME=CLI, then the repair's own options separated by spaces: "structure=build/src/vellumo-cli --structure".
Road parseRoad(const QString& text)
{
    const int eq = text.indexOf('=');
    if (eq < 0)
        return {text, {}, {}};
    QStringList words = text.mid(eq + 1).split(' ', Qt::SkipEmptyParts);
    const QString cli = words.isEmpty() ? QString() : words.takeFirst();
    return {text.left(eq), cli, words};
}

bool runRoad(const Road& road, const QString& in, const QString& mask, const QString& out)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (road.cli.isEmpty()) {
        const QString gmic = QStandardPaths::findExecutable("gmic");
        if (gmic.isEmpty()) {
            err() << "gmic is not installed\n";
            return false;
        }
        process.start(gmic, {"-v", "-", in, mask, "-inpaint_matchpatch[0]", "[1]", "-o[0]", out});
    } else {
        process.start(road.cli, QStringList{"repair", in, mask, "-o", out, "--engine", "patchmatch"} + road.options);
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        err() << road.name << " failed on " << in << ": " << process.readAll() << "\n";
        return false;
    }
    return true;
}

// The neighbourhood a sheet shows: the hole's box grown by half its size (at least 32 px) on every
// side; a long wire's box is cut to 640 px along it around the hole's middle, so that it is shown
// at full size.
cv::Rect neighbourhood(const cv::Mat& hole, bool wire)
{
    cv::Rect box = cv::boundingRect(hole);
    const int gx = std::max(32, box.width / 2), gy = std::max(32, box.height / 2);
    box = cv::Rect(box.x - gx, box.y - gy, box.width + 2 * gx, box.height + 2 * gy);
    if (wire) {
        const cv::Moments m = cv::moments(hole, true);
        const cv::Point centre(int(m.m10 / std::max(1.0, m.m00)), int(m.m01 / std::max(1.0, m.m00)));
        if (box.width > 640) {
            box.x = centre.x - 320;
            box.width = 640;
        }
        if (box.height > 640) {
            box.y = centre.y - 320;
            box.height = 640;
        }
    }
    return box & cv::Rect(cv::Point(), hole.size());
}

cv::Mat labelled(const cv::Mat& tile, const std::string& label)
{
    cv::Mat out(tile.rows + 30, tile.cols, CV_8UC3, cv::Scalar(40, 40, 40));
    tile.copyTo(out(cv::Rect(0, 30, tile.cols, tile.rows)));
    cv::putText(out, label, {8, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.7, cv::Scalar(255, 255, 255), 2);
    return out;
}

// Row one: the neighbourhood with the hole greyed and outlined; row two: A and B side by side.
cv::Mat sheetOf(const cv::Mat& input, const cv::Mat& hole, const cv::Mat& a, const cv::Mat& b, bool wire)
{
    const cv::Rect box = neighbourhood(hole, wire);
    const double scale = std::min(3.0, 540.0 / std::max(box.width, box.height));
    const auto tile = [&](const cv::Mat& image) {
        cv::Mat t;
        cv::resize(image(box), t, {}, scale, scale, scale >= 1 ? cv::INTER_NEAREST : cv::INTER_AREA);
        return t;
    };
    cv::Mat shown = input.clone();
    std::vector<std::vector<cv::Point>> outline;
    cv::findContours(hole.clone(), outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::drawContours(shown, outline, -1, cv::Scalar(255, 0, 255), std::max(1, int(std::lround(1.5 / scale))));
    const cv::Mat top = labelled(tile(shown), "the hole");
    const cv::Mat left = labelled(tile(a), "A"), right = labelled(tile(b), "B");
    const int gap = 12;
    cv::Mat sheet(top.rows + gap + left.rows, 2 * left.cols + gap, CV_8UC3, cv::Scalar(40, 40, 40));
    top.copyTo(sheet(cv::Rect((sheet.cols - top.cols) / 2, 0, top.cols, top.rows)));
    left.copyTo(sheet(cv::Rect(0, top.rows + gap, left.cols, left.rows)));
    right.copyTo(sheet(cv::Rect(left.cols + gap, top.rows + gap, right.cols, right.rows)));
    return sheet;
}

const char* const kGraderNote =
    "Each sheet shows, on top, part of a photo with a hole outlined in magenta (greyed out), and below\n"
    "it two repairs of that hole, A and B. Look at each repair as a person looking at the photo would,\n"
    "and grade it:\n"
    "  5  invisible\n"
    "  4  visible only when looked for\n"
    "  3  noticeable but acceptable\n"
    "  2  clearly wrong\n"
    "  1  unusable\n"
    "Then say which of the two you prefer (A, B, or = when neither is better).\n"
    "Write one line per sheet into grades.csv beside this folder: sheet,A,B,preferred\n"
    "(for example: sheet-07,4,2,A). Judge the sheets alone: do not read the program's code, the\n"
    "names of the methods or the key.\n";

int make(const QStringList& args)
{
    QString casesPath, photos, outDir, set = "all";
    Road a, b;
    QStringList reuse;
    for (int i = 0; i < args.size(); ++i) {
        const auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (args[i] == "--cases")
            casesPath = next();
        else if (args[i] == "--photos")
            photos = next();
        else if (args[i] == "--out")
            outDir = next();
        else if (args[i] == "--a")
            a = parseRoad(next());
        else if (args[i] == "--b")
            b = parseRoad(next());
        else if (args[i] == "--set")
            set = next();
        else if (args[i] == "--reuse")
            reuse << next();
    }
    if (casesPath.isEmpty() || photos.isEmpty() || outDir.isEmpty() || a.name.isEmpty() || b.name.isEmpty()) {
        err() << "usage: vellumo_blind_compare make --cases FILE --photos DIR --out DIR --a NAME=CLI --b NAME=CLI "
                 "[--set heldout|tuning|all] [--reuse NAME]\n";
        return 2;
    }
    std::vector<HoleCase> cases = readCases(casesPath);
    cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const HoleCase& c) { return set != "all" && c.set != set; }),
                cases.end());
    const QDir out(outDir);
    for (const char* sub : {"sheets", "key", "work"})
        QDir().mkpath(out.filePath(sub));
    for (const QString& old : QDir(out.filePath("sheets")).entryList({"sheet-*.png"}))
        QFile::remove(out.filePath("sheets/" + old));
    {
        QFile note(out.filePath("sheets/README.txt"));
        if (note.open(QIODevice::WriteOnly))
            note.write(kGraderNote);
    }
    // The order of the sheets and of A and B on each comes from the system's entropy, so that nothing
    // about a sheet tells which road is which; only the key knows.
    QRandomGenerator* random = QRandomGenerator::system();
    std::vector<int> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[random->bounded(int(i))]);

    QFile keyFile(out.filePath("key/key.csv"));
    QFile timesFile(out.filePath("times.csv"));
    if (!keyFile.open(QIODevice::WriteOnly) || !timesFile.open(QIODevice::WriteOnly)) {
        err() << "cannot write into " << outDir << "\n";
        return 1;
    }
    QTextStream key(&keyFile), times(&timesFile);
    key << "sheet,case,set,family,photo,A,B\n";
    times << "case,set,family,photo,road,seconds\n";
    std::map<QString, cv::Mat> photoCache;
    for (size_t n = 0; n < order.size(); ++n) {
        const HoleCase& c = cases[size_t(order[n])];
        cv::Mat& truth = photoCache[c.photo];
        if (truth.empty())
            truth = cv::imread(QDir(photos).filePath(c.photo + ".png").toStdString(), cv::IMREAD_COLOR);
        if (truth.empty()) {
            err() << "cannot read the photo " << c.photo << "\n";
            return 1;
        }
        const cv::Mat hole = holeOf(c, truth.size());
        cv::Mat input = truth.clone();
        input.setTo(cv::Scalar(128, 128, 128), hole);
        const QString stem = out.filePath(QString("work/case-%1").arg(c.id, 2, 10, QChar('0')));
        const QString in = stem + "-in.png", mask = stem + "-mask.png";
        cv::imwrite(in.toStdString(), input);
        cv::imwrite(mask.toStdString(), hole);
        std::map<QString, cv::Mat> results;
        for (const Road& road : {a, b}) {
            const QString result = stem + "-" + road.name + ".png";
            if (!(reuse.contains(road.name) && QFileInfo::exists(result))) {
                QElapsedTimer timer;
                timer.start();
                if (!runRoad(road, in, mask, result))
                    return 1;
                times << c.id << "," << c.set << "," << c.family << "," << c.photo << "," << road.name << ","
                      << QString::number(timer.nsecsElapsed() / 1e9, 'f', 3) << "\n";
            }
            results[road.name] = cv::imread(result.toStdString(), cv::IMREAD_COLOR);
            if (results[road.name].size() != truth.size()) {
                err() << road.name << " gave no image of the photo's size for case " << c.id << "\n";
                return 1;
            }
        }
        const bool swap = random->bounded(2) == 1;
        const Road& first = swap ? b : a;
        const Road& second = swap ? a : b;
        const QString sheet = QString("sheet-%1").arg(int(n) + 1, 2, 10, QChar('0'));
        cv::imwrite(out.filePath("sheets/" + sheet + ".png").toStdString(),
                    sheetOf(input, hole, results[first.name], results[second.name], c.family == "wires"));
        key << sheet << "," << c.id << "," << c.set << "," << c.family << "," << c.photo << "," << first.name << ","
            << second.name << "\n";
        err() << "case " << c.id << " done\n";
    }
    return 0;
}

int photos(const QStringList& args)
{
    QString list, from, outDir;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--list")
            list = args[++i];
        else if (args[i] == "--from")
            from = args[++i];
        else if (args[i] == "--out")
            outDir = args[++i];
    }
    QFile file(list);
    if (from.isEmpty() || outDir.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        err() << "usage: vellumo_blind_compare photos --list photos.txt --from DIR --out DIR\n";
        return 2;
    }
    QDir().mkpath(outDir);
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).trimmed().split(' ', Qt::SkipEmptyParts);
        if (f.size() < 3 || f[0].startsWith('#'))
            continue;
        cv::Mat photo = cv::imread((from + "/" + f[1] + f[2]).toStdString(), cv::IMREAD_COLOR);
        if (photo.empty()) {
            err() << "cannot read " << f[1] << f[2] << "\n";
            return 1;
        }
        const double scale = std::min(1.0, 1800.0 / std::max(photo.cols, photo.rows));
        if (scale < 1.0)
            cv::resize(photo, photo, {}, scale, scale, cv::INTER_AREA);
        cv::imwrite(QDir(outDir).filePath(f[0] + ".png").toStdString(), photo);
    }
    return 0;
}

struct Tally
{
    int sheets = 0, ties = 0;
    std::map<QString, int> wins, ones;
    std::map<QString, std::vector<int>> grades;
};

int tally(const QStringList& args)
{
    QString keyPath, gradesPath, work;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--key")
            keyPath = args[++i];
        else if (args[i] == "--grades")
            gradesPath = args[++i];
        else if (args[i] == "--work")
            work = args[++i];
    }
    std::map<QString, std::pair<int, int>> scoreAgrees;  // family -> (agreements, decided sheets)
    QFile keyFile(keyPath), gradesFile(gradesPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !gradesFile.open(QIODevice::ReadOnly)) {
        err() << "usage: vellumo_blind_compare tally --key KEY.csv --grades GRADES.csv\n";
        return 2;
    }
    std::map<QString, QStringList> key;  // sheet -> the key's fields
    for (const QByteArray& line : keyFile.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(line).trimmed().split(',');
        if (f.size() >= 7 && f[0] != "sheet")
            key[f[0]] = f;
    }
    std::map<QString, Tally> tallies;  // "set family" -> tally
    QTextStream out(stdout);
    for (const QByteArray& line : gradesFile.readAll().split('\n')) {
        const QStringList g = QString::fromUtf8(line).trimmed().split(',');
        if (g.size() < 4 || g[0] == "sheet")
            continue;
        const auto found = key.find(g[0].trimmed());
        if (found == key.end()) {
            err() << "no key for " << g[0] << "\n";
            continue;
        }
        const QStringList& k = found->second;
        const QString roadA = k[5], roadB = k[6];
        const int gradeA = g[1].trimmed().toInt(), gradeB = g[2].trimmed().toInt();
        const QString preferred = g[3].trimmed();
        if (!work.isEmpty() && (preferred == "A" || preferred == "B")) {
            // The score of each repair, as the editor would order them.
            const QString stem = QDir(work).filePath(QString("case-%1").arg(k[1].toInt(), 2, 10, QChar('0')));
            const cv::Mat hole = cv::imread((stem + "-mask.png").toStdString(), cv::IMREAD_GRAYSCALE);
            const cv::Mat a = cv::imread((stem + "-" + roadA + ".png").toStdString(), cv::IMREAD_COLOR);
            const cv::Mat b = cv::imread((stem + "-" + roadB + ".png").toStdString(), cv::IMREAD_COLOR);
            if (!hole.empty() && a.size() == hole.size() && b.size() == hole.size()) {
                const bool scoreA = fillquality::score(a, hole).total >= fillquality::score(b, hole).total;
                for (const QString& group : {k[2] + " " + k[3], k[2] + " all"}) {
                    scoreAgrees[group].first += scoreA == (preferred == "A");
                    ++scoreAgrees[group].second;
                }
            }
        }
        for (const QString& group : {k[2] + " " + k[3], k[2] + " all"}) {
            Tally& t = tallies[group];
            ++t.sheets;
            t.grades[roadA].push_back(gradeA);
            t.grades[roadB].push_back(gradeB);
            t.ones[roadA] += gradeA == 1;
            t.ones[roadB] += gradeB == 1;
            if (preferred == "A")
                ++t.wins[roadA];
            else if (preferred == "B")
                ++t.wins[roadB];
            else
                ++t.ties;
        }
    }
    out << "| set and family | holes | road | mean grade | grades of 1 | preferred | ties |\n|---|---|---|---|---|---|---|\n";
    for (const auto& [group, t] : tallies) {
        for (const auto& [road, grades] : t.grades) {
            double sum = 0;
            for (int g : grades)
                sum += g;
            const int wins = t.wins.count(road) ? t.wins.at(road) : 0;
            const int decided = t.sheets - t.ties;
            out << "| " << group << " | " << t.sheets << " | " << road << " | "
                << QString::number(grades.empty() ? 0.0 : sum / double(grades.size()), 'f', 2) << " | "
                << (t.ones.count(road) ? t.ones.at(road) : 0) << " | " << wins << " of " << decided << " | " << t.ties
                << " |\n";
        }
    }
    if (!scoreAgrees.empty()) {
        out << "\n| set and family | the score's first is the one preferred blind |\n|---|---|\n";
        for (const auto& [group, agree] : scoreAgrees)
            out << "| " << group << " | " << agree.first << " of " << agree.second << " |\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == "make")
        return make(args.mid(1));
    if (!args.isEmpty() && args[0] == "photos")
        return photos(args.mid(1));
    if (!args.isEmpty() && args[0] == "tally")
        return tally(args.mid(1));
    err() << "usage: vellumo_blind_compare make|photos|tally ... (see the source's head)\n";
    return 2;
}
