#pragma once
// Shows the system's colour selection dialog as a modal Qt colour dialog.
void InstallQtColorDialog();
