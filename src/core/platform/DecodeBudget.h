#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <chrono>

namespace platform {

// How long one photo may take to decode. Decoders have no limit of their own: a photo 100,000
// pixels long, or a file made to be slow, could hold a command or the intake for minutes.
inline constexpr std::chrono::milliseconds kDecodeBudget{30000};

// A photo file as a decoder reads it, with a time budget: once the budget is used up every read
// fails, and the decoder ends with an error instead of going on. Read-only, unbuffered, with
// seeking (decoders read headers, then seek back).
class BudgetedImageFile : public QIODevice
{
public:
    explicit BudgetedImageFile(const QString& path, std::chrono::milliseconds budget = kDecodeBudget);

    // Opens the file for reading and starts the budget.
    bool openForDecoding();
    bool budgetUsedUp() const { return m_usedUp; }
    std::chrono::milliseconds budget() const { return m_budget; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
    std::chrono::milliseconds m_budget;
    QDeadlineTimer m_deadline;
    bool m_usedUp = false;
};

}  // namespace platform
