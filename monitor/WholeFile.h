#pragma once
// A file saved whole or not at all, for the plot's and the analysis view's
// "Save ... as" items.
#include <QByteArray>
#include <QString>

// Writes `bytes` to a temporary file beside `path` and moves it into place
// only once every write, the flush and the fsync have succeeded (a full disk
// and a file size limit fail there). On failure the file that was at `path`
// stays as it was, the temporary file is removed and `why` says what failed.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& why);
