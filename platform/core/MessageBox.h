#pragma once
// The one way the system shows a message box. The handler is replaceable: the
// Qt layer shows a real box, tests record the text and answer it.
#include <functional>
#include <string>

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
// The box an object shows, given to it by its owner; ShowMessageBox when none is given.
using MessageBoxFunction = MessageBoxHandler;

// Shows `text` (UTF-8) and returns the button pressed. Callable from any thread;
// the handler decides how a box from a worker thread reaches the screen.
int ShowMessageBox(const std::string& text, const std::string& caption = {}, unsigned flags = MB_OK);

// Installs `handler` (an empty one restores the default, which writes the text
// to standard error and answers IDOK); returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
