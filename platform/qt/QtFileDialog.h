#pragma once
// Shows the system's file choices as Qt file dialogs (on the user-interface
// thread; saving over an existing file is confirmed by the dialog).
void InstallQtFileDialog();
