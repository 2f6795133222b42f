// The driver of the normal build: runs a target on every file of its corpus, then on a fixed
// number of mutations of them made from a fixed seed, so that every run of the test suite tries
// the same fresh inputs and a fault it finds is found again. libFuzzer replaces it in `make fuzz`.
//
//   fuzz_<target> CORPUS_FOLDER_OR_FILE... [--mutations N]
//
// When an input crashes the target, it is written to "crash-<target>" in the current folder first.

#include "FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The input under way, for the crash handler.
QByteArray g_current;
char g_crashPath[256];

void saveCurrentInput(int signal)
{
    const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, g_current.constData(), size_t(g_current.size()));
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const QByteArray& input)
{
    g_current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(g_current.constData()), size_t(g_current.size()));
}

// Bit flips, byte changes, inserts, deletes, copies within the input and splices with another
// corpus file, one to four of them stacked: what libFuzzer's own mutator does first, in small.
class Mutator
{
public:
    explicit Mutator(const std::vector<QByteArray>& corpus) : m_corpus(corpus) {}

    QByteArray next()
    {
        QByteArray data = m_corpus[below(m_corpus.size())];
        const int steps = 1 + int(below(4));
        for (int i = 0; i < steps; ++i)
            mutate(data);
        return data;
    }

private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(m_random() % n); }

    void mutate(QByteArray& data)
    {
        static const char interesting[] = {0, 1, 0x7f, char(0x80), char(0xff), '0', '9', '<', '>', ','};
        const qsizetype size = data.size();
        switch (below(7)) {
        case 0:
            if (size > 0)
                data[below(size)] ^= char(1 << below(8));
            break;
        case 1:
            if (size > 0)
                data[below(size)] = char(m_random());
            break;
        case 2:
            if (size > 0)
                data[below(size)] = interesting[below(sizeof interesting)];
            break;
        case 3:
            data.insert(below(size + 1), QByteArray(qsizetype(1 + below(8)), char(m_random())));
            break;
        case 4:
            if (size > 0) {
                const qsizetype at = below(size);
                data.remove(at, qsizetype(1 + below(std::min<qsizetype>(size - at, 16))));
            }
            break;
        case 5:
            if (size > 1) {
                const qsizetype from = below(size), length = 1 + below(std::min<qsizetype>(size - from, 64));
                data.insert(below(size + 1), data.mid(from, length));
            }
            break;
        default: {
            const QByteArray& other = m_corpus[below(m_corpus.size())];
            data = data.left(below(size + 1)) + other.mid(below(other.size() + 1));
            break;
        }
        }
    }

    const std::vector<QByteArray>& m_corpus;
    std::mt19937_64 m_random{0x5eedf022};
};

}  // namespace

int main(int argc, char** argv)
{
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    std::snprintf(g_crashPath, sizeof g_crashPath, "crash-%s", qPrintable(target));
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(signal, saveCurrentInput);

    std::vector<QByteArray> corpus;
    long mutations = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--mutations") && i + 1 < argc) {
            mutations = std::atol(argv[++i]);
            continue;
        }
        QStringList files;
        if (QFileInfo(argument).isDir()) {
            for (const QString& name : QDir(argument).entryList(QDir::Files, QDir::Name))
                files << QDir(argument).filePath(name);
        } else {
            files << argument;
        }
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 2;
            }
            corpus.push_back(file.readAll());
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE... [--mutations N]\n", argv[0]);
        return 2;
    }
    // The cutout engine prints its debug lines on standard output; they would bury the summary.
    if (!std::freopen("/dev/null", "w", stdout))
        return 2;
    for (const QByteArray& input : corpus)
        run(input);
    Mutator mutator(corpus);
    for (long i = 0; i < mutations; ++i)
        run(mutator.next());
    std::fprintf(stderr, "%s: %zu corpus files and %ld mutations ran\n", qPrintable(target), corpus.size(), mutations);
    return 0;
}
