#include "monitor/WholeFile.h"
#include "platform/core/ErrnoText.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Qt's words for a failed write are "Unknown error": the system's, when it said.
QString Why(int error, const QSaveFile& file)
{
    return error != 0 ? QString::fromStdString(ErrnoText(error)) : file.errorString();
}

}  // namespace

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& why)
{
    // Not committed, the temporary file goes with `file`.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        why = Why(errno, file);
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        why = Why(errno, file);
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        why = Why(errno, file);
        return false;
    }
    return true;
}
