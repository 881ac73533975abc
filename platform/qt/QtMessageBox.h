#pragma once
// Shows the system's message boxes as modal Qt boxes with OK. A box asked for
// from a worker thread is shown on the user-interface thread without holding
// up the worker.
void InstallQtMessageBox();
