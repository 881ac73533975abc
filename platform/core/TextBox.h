#pragma once
// A modal box with a text to read and OK, for texts too long for a message
// box (a list of faults): the text scrolls inside a box of fixed size. The
// handler is replaceable like the message box's: the Qt layer shows the box,
// tests record the text.
#include <functional>
#include <string>

using TextBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Shows `text` (UTF-8, one line per '\n') and returns when the user closed it.
void ShowTextBox(const std::string& text, const std::string& caption = {});

// Installs `handler` (an empty one restores the default, which writes the text
// to standard error); returns the previous handler.
TextBoxHandler SetTextBoxHandler(TextBoxHandler handler);
