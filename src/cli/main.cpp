#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QTextStream>

#include "cli/cli.h"

namespace {

// Output that did not reach its destination (a full disk, a closed pipe) is a failure of the
// command, not a success with nothing written.
bool OutputWritten(QTextStream& out)
{
    out.flush();
    if (out.status() != QTextStream::Ok)
        return false;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    return std::fclose(stdout) == 0 && flushed;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ShopHarvest"));
    QCoreApplication::setOrganizationName(QStringLiteral("ShopHarvest"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = shopharvest::RunCli(QCoreApplication::arguments().mid(1), out, err);
    if (!OutputWritten(out)) {
        const int error = errno;
        err << "shopharvest-cli: the output could not be written: "
            << (error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                           : QStringLiteral("write error"))
            << '\n';
        err.flush();
        if (status == shopharvest::kExitDone)
            status = shopharvest::kExitFailed;
    }
    return status;
}
