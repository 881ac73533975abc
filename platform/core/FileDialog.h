#pragma once
// The one way the system asks the user for a file to open or to save. The
// handler is replaceable like the message box's: the Qt layer shows a file
// dialog, tests answer with a path.
#include <functional>
#include <string>

enum class FileDialogMode { Open, Save };

// Returns the chosen path, or "" when the user cancelled. `filter` is in the
// form "Parameter files (*.json)"; `suggested` is the name proposed to save as.
using FileDialogHandler = std::function<std::string(FileDialogMode mode, const std::string& caption,
                                                    const std::string& filter, const std::string& suggested)>;

std::string ShowFileDialog(FileDialogMode mode, const std::string& caption, const std::string& filter,
                           const std::string& suggested = {});

// Installs `handler` (an empty one restores the default, which cancels);
// returns the previous handler.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
