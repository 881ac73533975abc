#pragma once
// A file saved whole or not at all, as parameter files are saved (and
// commissioning reports): written beside its target, synced and moved into
// place, so that no reader ever sees it half-written and a failed save leaves
// the old file as it was. Qt-free.
#include <string>

// Writes `text` to `path`. Without `overwrite` an existing file is left alone
// (an error: "PATH: exists already"); with it the file is replaced whole.
// Where `path` is a symbolic link, the file it leads to is written and the
// link stays. A file replaced keeps its permissions; a new one gets 0666 less
// the umask. The text goes first to "<target>.saving-XXXXXX" beside the
// target; those a killed save left behind are removed by the next save of the
// same target.
bool SaveFileWhole(const std::string& path, const std::string& text, bool overwrite, std::string& error);

// Whether SaveFileWhole could create `path` (it does not exist yet, or
// `overwrite`, and its folder can be written), with the error text the save
// would give; checked before anything is asked of a drive.
bool CanSaveFileWhole(const std::string& path, bool overwrite, std::string& error);
