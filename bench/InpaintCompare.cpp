// Compares our completion engine, alone and on the editor's GO road, with other inpainting tools
// on real photos with generated holes.
// The photo before the hole is the ground truth; the engine's input has the hole painted over in
// a flat colour. Per family of holes (objects, wires, a large hole) it reports the median time
// and, inside the hole, PSNR, SSIM and the detail ratio (gradient magnitude of the output over the
// photo's: diffusion blurs to about 0.3, good texture keeps about 1), and writes contact sheets.
//
//   vellumo_inpaint_compare --cli build/src/vellumo-cli --out DIR photo.png [photo.png ...]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include "HoleMetrics.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/xphoto/inpainting.hpp>

#include <algorithm>
#include <map>

namespace {

// One generated hole and the family it is scored and grouped under; the mask is single-channel
// 8-bit, the size of the photo, and is also used to paint the input and crop the contact sheet.
struct HoleCase
{
    QString family;
    cv::Mat hole;  // 255 = hole
};

// Objects of 2-8 % of the image: blobs made of a few overlapping discs.
cv::Mat objectHole(cv::Size size, QRandomGenerator& random)
{
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    // The target area is 2-8 % of the image; for 1000 x 800 and a draw of 0.5 it is (0.02 + 0.03)
    // * 800000 = 40000 px.
    const double target = (0.02 + 0.06 * random.generateDouble()) * size.area();
    const cv::Point centre(int(size.width * (0.25 + 0.5 * random.generateDouble())),
                           int(size.height * (0.25 + 0.5 * random.generateDouble())));
    // Three quarters of the radius of one disc with the target area, so one disc covers about 0.56
    // of the target (40000 px gives radius 84, about 22000 px) and further discs are needed.
    const int radius = int(std::sqrt(target / CV_PI) * 0.75);
    // Stops as soon as the blob reaches the target, or after four discs even if their overlap
    // leaves it short.
    for (int i = 0; i < 4 && cv::countNonZero(hole) < target; ++i) {
        // Offsets stay within half a radius of the centre, so the discs overlap into one blob.
        const cv::Point offset(int((random.generateDouble() - 0.5) * radius), int((random.generateDouble() - 0.5) * radius));
        cv::circle(hole, centre + offset, radius, cv::Scalar(255), cv::FILLED);
    }
    return hole;
}

// A wire 3-12 px wide: a gentle curve across the image.
cv::Mat wireHole(cv::Size size, QRandomGenerator& random)
{
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    // bounded(10) gives 0-9, hence widths 3-12.
    const int width = 3 + int(random.bounded(10));
    const double y0 = size.height * (0.2 + 0.6 * random.generateDouble());
    const double y1 = size.height * (0.2 + 0.6 * random.generateDouble());
    // Up to a tenth of the height; 600 px gives a sag of at most 60 px.
    const double sag = size.height * 0.1 * random.generateDouble();
    std::vector<cv::Point> points;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        // 4 t (1 - t) is 0 at both ends and 1 at t = 0.5, so the sag bends the straight line from
        // y0 to y1 most in the middle while the wire still spans the whole width.
        points.emplace_back(int(t * size.width), int(y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)));
    }
    cv::polylines(hole, points, false, cv::Scalar(255), width, cv::LINE_8);
    return hole;
}

// A centred filled ellipse with 20 % of the image's area and its aspect; for 1200 x 800, a = 302
// and b = 201, and 302 * 201 * pi is about 190700 px. The random generator is unused, so this hole
// depends only on the size.
cv::Mat largeHole(cv::Size size, QRandomGenerator&)
{
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    const double area = 0.2 * size.area();
    const double aspect = double(size.width) / size.height;
    const int a = int(std::sqrt(area * aspect / CV_PI));
    const int b = int(std::sqrt(area / aspect / CV_PI));
    cv::ellipse(hole, cv::Point(size.width / 2, size.height / 2), cv::Size(a, b), 0, 0, 360, cv::Scalar(255), cv::FILLED);
    return hole;
}

// Float grey keeps the products in SSIM and the Sobel sums from saturating at 8 bits.
cv::Mat grey(const cv::Mat& bgr)
{
    cv::Mat g;
    cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
    g.convertTo(g, CV_32F);
    return g;
}

// Mean SSIM (grey, Gaussian window 11, sigma 1.5) over the hole's pixels.
double ssimInHole(const cv::Mat& out, const cv::Mat& truth, const cv::Mat& hole)
{
    // The usual SSIM constants (0.01 * 255)^2 and (0.03 * 255)^2 for 8-bit values.
    const double c1 = 6.5025, c2 = 58.5225;
    const cv::Mat x = grey(out), y = grey(truth);
    cv::Mat mx, my, sxx, syy, sxy;
    cv::GaussianBlur(x, mx, {11, 11}, 1.5);
    cv::GaussianBlur(y, my, {11, 11}, 1.5);
    cv::GaussianBlur(x.mul(x), sxx, {11, 11}, 1.5);
    cv::GaussianBlur(y.mul(y), syy, {11, 11}, 1.5);
    cv::GaussianBlur(x.mul(y), sxy, {11, 11}, 1.5);
    // Local variances and covariance as E[x^2] - E[x]^2 from the blurred means.
    sxx -= mx.mul(mx);
    syy -= my.mul(my);
    sxy -= mx.mul(my);
    cv::Mat num = (2 * mx.mul(my) + c1).mul(2 * sxy + c2);
    cv::Mat den = (mx.mul(mx) + my.mul(my) + c1).mul(sxx + syy + c2);
    cv::Mat map;
    cv::divide(num, den, map);
    // Only hole pixels are averaged, but each window near the hole's edge also takes in untouched
    // photo around it.
    return cv::mean(map, hole)[0];
}

// Mean Sobel gradient magnitude of the output over that of the photo, both taken over the same
// pixels.
double detailRatio(const cv::Mat& out, const cv::Mat& truth, const cv::Mat& hole)
{
    const auto gradient = [&](const cv::Mat& image) {
        cv::Mat gx, gy, magnitude;
        const cv::Mat g = grey(image);
        cv::Sobel(g, gx, CV_32F, 1, 0);
        cv::Sobel(g, gy, CV_32F, 0, 1);
        cv::magnitude(gx, gy, magnitude);
        cv::Mat inner;
        // Dropping the hole's outer ring keeps the 3 x 3 Sobel from seeing pixels outside the
        // hole; a hole that erodes to nothing falls back to the whole hole.
        cv::erode(hole, inner, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
        return cv::mean(magnitude, cv::countNonZero(inner) ? inner : hole)[0];
    };
    const double t = gradient(truth);
    // A photo with no detail in the hole would divide by zero, so it counts as 1.
    return t > 1e-6 ? gradient(out) / t : 1.0;
}

// A named tool under test; run gets the grey-painted input, the hole mask (255 = hole) and a work
// folder and returns a BGR image, or an empty Mat on failure.
struct Method
{
    QString name;
    std::function<cv::Mat(const cv::Mat& input, const cv::Mat& hole, const QString& dir)> run;
};

// Waits without a time limit; the merged channels let a failure print both output streams. On a
// zero exit the result is whatever imread reads from output, empty if the file is missing.
cv::Mat runProcess(const QString& program, const QStringList& arguments, const QString& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
        QTextStream(stderr) << program << " failed: " << process.readAll() << "\n";
        return {};
    }
    cv::Mat result = cv::imread(output.toStdString(), cv::IMREAD_COLOR);
    return result;
}

// Takes a copy so it can sort; {3, 1, 2, 4} sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // gmic is searched on PATH and stays empty when not installed, which leaves its method out.
    QString cli, outDir = "bench-out", gmic = QStandardPaths::findExecutable("gmic");
    QStringList photos;
    QStringList only;  // method names to run; all when empty
    // Any argument that is not an option is a photo, including an option given last without its
    // value.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--cli" && i + 1 < args.size())
            cli = args[++i];
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i].split(',');
        else if (args[i] == "--out" && i + 1 < args.size())
            outDir = args[++i];
        else
            photos << args[i];
    }
    if (cli.isEmpty() || photos.isEmpty()) {
        QTextStream(stderr) << "usage: vellumo_inpaint_compare --cli PATH [--out DIR] [--only a,b] PHOTO...\n";
        return 2;
    }
    QDir().mkpath(outDir);
    // One work folder for every case; the file-based methods overwrite in.png and mask.png on each
    // run.
    const QString work = QDir(outDir).filePath("work");
    QDir().mkpath(work);

    // The first two methods run the program's own command line in a separate process; the rest run
    // OpenCV in-process on the same input and mask.
    std::vector<Method> methods = {
        {"vellumo", [&](const cv::Mat& input, const cv::Mat& hole, const QString& dir) {
             // The CLI reads the input and mask from files, so both are written before every call.
             const QString in = dir + "/in.png", mask = dir + "/mask.png", out = dir + "/vellumo.png";
             cv::imwrite(in.toStdString(), input);
             cv::imwrite(mask.toStdString(), hole);
             return runProcess(cli, {"complete", in, mask, "-o", out}, out);
         }},
        // The editor's GO road: a crop around the marks at factor 2, PatchMatch at the size class's
        // size finished at full resolution, pasted back through the feathered mask.
        {"vellumo-go", [&](const cv::Mat& input, const cv::Mat& hole, const QString& dir) {
             const QString in = dir + "/in.png", mask = dir + "/mask.png", out = dir + "/vellumo-go.png";
             cv::imwrite(in.toStdString(), input);
             cv::imwrite(mask.toStdString(), hole);
             return runProcess(cli, {"repair", in, mask, "-o", out, "--engine", "patchmatch"}, out);
         }},
        {"telea", [](const cv::Mat& input, const cv::Mat& hole, const QString&) {
             cv::Mat out;
             // Radius 3 is the neighbourhood each inpainted pixel is taken from.
             cv::inpaint(input, hole, out, 3, cv::INPAINT_TELEA);
             return out;
         }},
        {"navier-stokes", [](const cv::Mat& input, const cv::Mat& hole, const QString&) {
             cv::Mat out;
             cv::inpaint(input, hole, out, 3, cv::INPAINT_NS);
             return out;
         }},
        {"shift-map", [](const cv::Mat& input, const cv::Mat& hole, const QString&) {
             // xphoto marks the known area (non-zero) and wants a Lab-like colour space.
             cv::Mat lab, out, known = hole == 0;
             cv::cvtColor(input, lab, cv::COLOR_BGR2Lab);
             cv::xphoto::inpaint(lab, known, out, cv::xphoto::INPAINT_SHIFTMAP);
             cv::cvtColor(out, out, cv::COLOR_Lab2BGR);
             return out;
         }},
        {"fsr-fast", [](const cv::Mat& input, const cv::Mat& hole, const QString&) {
             // Like shift-map, FSR wants the known area marked, but takes the BGR input directly.
             cv::Mat out, known = hole == 0;
             cv::xphoto::inpaint(input, known, out, cv::xphoto::INPAINT_FSR_FAST);
             return out;
         }},
    };
    if (!gmic.isEmpty()) {
        // Appended last, so when present it is the last tile on each sheet.
        methods.push_back({"gmic-matchpatch", [&](const cv::Mat& input, const cv::Mat& hole, const QString& dir) {
                               const QString in = dir + "/in.png", mask = dir + "/mask.png", out = dir + "/gmic.png";
                               cv::imwrite(in.toStdString(), input);
                               cv::imwrite(mask.toStdString(), hole);
                               // gmic loads the input and mask as images 0 and 1, inpaints image 0
                               // with mask 1 and writes image 0 to out.
                               return runProcess(gmic, {"-v", "-", in, mask, "-inpaint_matchpatch[0]", "[1]", "-o[0]", out},
                                                 out);
                           }});
    }

    // Per-case values; time is summarised by its median, the quality measures by their mean.
    struct Score { std::vector<double> time, psnr, ssim, detail; };
    // Ordered maps, so the tables list families and then methods in alphabetical order.
    std::map<QString, std::map<QString, Score>> scores;  // family -> method -> scores
    QFile csvFile(QDir(outDir).filePath("results.csv"));
    csvFile.open(QIODevice::WriteOnly);
    QTextStream csv(&csvFile);
    csv << "photo,family,method,seconds,psnr,ssim,detail\n";

    // A fixed seed gives the same holes for the same photos in the same order; the generator is
    // shared, so each photo's holes also depend on the photos before it.
    QRandomGenerator random(2026);
    // Counts across all photos, so case and sheet file names never repeat within a run.
    int caseIndex = 0;
    for (const QString& photoPath : photos) {
        const cv::Mat truth = cv::imread(photoPath.toStdString(), cv::IMREAD_COLOR);
        if (truth.empty()) {
            QTextStream(stderr) << "cannot read " << photoPath << "\n";
            continue;
        }
        // Five cases per photo: two object blobs, two wires and one large ellipse.
        std::vector<HoleCase> cases = {{"objects", objectHole(truth.size(), random)},
                                       {"objects", objectHole(truth.size(), random)},
                                       {"wires", wireHole(truth.size(), random)},
                                       {"wires", wireHole(truth.size(), random)},
                                       {"large", largeHole(truth.size(), random)}};
        for (const HoleCase& c : cases) {
            ++caseIndex;
            cv::Mat input = truth.clone();
            // Only the input is painted mid-grey inside the hole; truth stays the ground truth for
            // scoring.
            input.setTo(cv::Scalar(128, 128, 128), c.hole);
            // Every case's input and hole stay in the work folder, to run one tool on it again.
            const QString caseName = QString("case-%1-%2").arg(caseIndex, 2, 10, QChar('0')).arg(c.family);
            cv::imwrite(QDir(work).filePath(caseName + "-in.png").toStdString(), input);
            cv::imwrite(QDir(work).filePath(caseName + "-hole.png").toStdString(), c.hole);
            std::vector<cv::Mat> tiles;
            // The first tile is the photo with the hole's outline in yellow, as the reference for
            // the tiles after it.
            cv::Mat shownTruth = truth.clone();
            std::vector<std::vector<cv::Point>> outline;
            cv::findContours(c.hole.clone(), outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
            cv::drawContours(shownTruth, outline, -1, cv::Scalar(0, 255, 255), 1);
            tiles.push_back(shownTruth);
            for (const Method& m : methods) {
                if (!only.isEmpty() && !only.contains(m.name))
                    continue;
                QElapsedTimer timer;
                timer.start();
                // For the file-based methods the time includes writing files and starting the
                // process.
                const cv::Mat out = m.run(input, c.hole, work);
                const double seconds = timer.nsecsElapsed() / 1e9;
                // A failed or resized result gets no score, no CSV row and no tile, so that sheet
                // has fewer columns.
                if (out.empty() || out.size() != truth.size())
                    continue;
                // The family and method entries are created on first use.
                Score& s = scores[c.family][m.name];
                s.time.push_back(seconds);
                s.psnr.push_back(psnrInMask(out, truth, c.hole));
                s.ssim.push_back(ssimInHole(out, truth, c.hole));
                s.detail.push_back(detailRatio(out, truth, c.hole));
                csv << QFileInfo(photoPath).fileName() << "," << c.family << "," << m.name << "," << seconds << ","
                    << s.psnr.back() << "," << s.ssim.back() << "," << s.detail.back() << "\n";
                cv::Mat tile = out.clone();
                // Thick black text under thin white text keeps the label readable on light and
                // dark photos alike.
                cv::putText(tile, m.name.toStdString(), {8, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.7, cv::Scalar(0, 0, 0), 3);
                cv::putText(tile, m.name.toStdString(), {8, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.7, cv::Scalar(255, 255, 255), 1);
                tiles.push_back(tile);
            }
            // Contact sheet: the hole's neighbourhood, enlarged, for every method side by side.
            cv::Rect box = cv::boundingRect(c.hole);
            // Moves the corner out by a quarter of the size plus 8 px; a 100 x 60 box at (200,
            // 300) moves to (167, 277).
            box -= cv::Point(box.width / 4 + 8, box.height / 4 + 8);
            // Grows by twice that shift, so the box stays centred; the example becomes 166 x 106.
            box += cv::Size(box.width / 2 + 16, box.height / 2 + 16);
            // A wire's box is a thin band; show it at no more than 2:1 so the sheet stays readable.
            if (box.width > 2 * box.height) {
                // For a 1000 x 20 band, grow = 480: the box moves up 240 px and becomes 1000 x
                // 500.
                const int grow = box.width / 2 - box.height;
                box.y -= grow / 2;
                box.height += grow;
            }
            // Clipped to the image, so a hole near an edge gets a smaller box.
            box &= cv::Rect(cv::Point(), truth.size());
            // Scales the longer side to 360 px, at most threefold: 166 px gives 2.17, 1000 px
            // gives 0.36.
            const double scale = std::min(3.0, 360.0 / std::max(box.width, box.height));
            std::vector<cv::Mat> crops;
            for (const cv::Mat& t : tiles) {
                cv::Mat crop;
                // Nearest-neighbour scaling shows single pixels as sharp blocks.
                cv::resize(t(box), crop, {}, scale, scale, cv::INTER_NEAREST);
                crops.push_back(crop);
            }
            cv::Mat sheet;
            // Every tile is photo-sized and cropped by the same box at the same scale, so the
            // crops share one height.
            cv::hconcat(crops, sheet);
            cv::imwrite(QDir(outDir).filePath(QString("sheet-%1-%2-%3.jpg")
                                                   .arg(caseIndex, 2, 10, QChar('0'))
                                                   .arg(QFileInfo(photoPath).baseName(), c.family))
                            .toStdString(),
                        sheet, {cv::IMWRITE_JPEG_QUALITY, 88});
        }
    }

    QFile mdFile(QDir(outDir).filePath("results.md"));
    mdFile.open(QIODevice::WriteOnly);
    QTextStream md(&mdFile);
    QTextStream out(stdout);
    // The same table goes to results.md and to standard output.
    for (QTextStream* s : {&md, &out}) {
        *s << "| family | method | median s | PSNR (hole) | SSIM (hole) | detail ratio |\n|---|---|---|---|---|---|\n";
        for (const auto& [family, byMethod] : scores)
            for (const auto& [method, sc] : byMethod) {
                const auto mean = [](const std::vector<double>& v) {
                    double t = 0;
                    for (double x : v)
                        t += x;
                    // An empty list gives 0.
                    return v.empty() ? 0.0 : t / v.size();
                };
                *s << "| " << family << " | " << method << " | " << QString::number(median(sc.time), 'f', 3) << " | "
                   << QString::number(mean(sc.psnr), 'f', 2) << " | " << QString::number(mean(sc.ssim), 'f', 3) << " | "
                   << QString::number(mean(sc.detail), 'f', 2) << " |\n";
            }
    }
    return 0;
}
