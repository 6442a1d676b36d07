#pragma once

#include <algorithm>

#include <QFile>
#include <QString>

namespace shopharvest::test {

// A real file that takes only budget bytes in all and then refuses every write, as a full disk
// does: what it took is on disk, so a test sees what a failed write leaves behind.
class TShortFile final : public QFile
{
public:
    TShortFile(const QString& path, qint64 budget) : QFile(path), m_budget(budget) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_budget <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 written = QFile::writeData(data, std::min(size, m_budget));
        if (written > 0)
            m_budget -= written;
        return written;
    }

private:
    qint64 m_budget;
};

} // namespace shopharvest::test
