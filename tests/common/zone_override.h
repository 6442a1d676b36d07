#pragma once

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

namespace shopharvest::test {

// The machine's time zone (TZ) for the life of the object.
class TZoneOverride final
{
public:
    explicit TZoneOverride(const char* zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TZoneOverride()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TZoneOverride(const TZoneOverride&) = delete;
    TZoneOverride& operator=(const TZoneOverride&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace shopharvest::test
