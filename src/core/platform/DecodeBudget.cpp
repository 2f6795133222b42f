/*
 * Wraps a file as a read-only, unbuffered device whose reads fail once a deadline, started at
 * opening, has passed, so an image decoder reading through it stops with an error.
 */
#include "core/platform/DecodeBudget.h"

namespace platform {

BudgetedImageFile::BudgetedImageFile(const QString& path, std::chrono::milliseconds budget)
    : m_file(path), m_budget(budget)
{
}

bool BudgetedImageFile::openForDecoding()
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_deadline.setRemainingTime(m_budget);
    // Unbuffered: every read reaches readData() (and the budget), and the file's position is ours.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool BudgetedImageFile::seek(qint64 position)
{
    // Both positions move together: the inner file's, which reads use, and the device's own.
    return m_file.seek(position) && QIODevice::seek(position);
}

qint64 BudgetedImageFile::readData(char* data, qint64 maxSize)
{
    if (m_deadline.hasExpired()) {
        m_usedUp = true;
        setErrorString(QStringLiteral("decoding took longer than %1 s").arg(m_budget.count() / 1000.0));
        return -1;
    }
    return m_file.read(data, maxSize);
}

}  // namespace platform
