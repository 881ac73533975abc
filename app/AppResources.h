#pragma once
// The application's resources: the string table, the icon (128) and the two
// lamp images (145, 146), compiled in from resources/resources.qrc.
#include <QIcon>
#include <QPixmap>
#include <QString>

constexpr int IDS_ABOUTBOX = 101;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDB_LAMP_ON = 145;
constexpr int IDB_LAMP_OFF = 146;

// Makes the compiled-in resources reachable; safe to call more than once.
void InitAppResources();

// The string with this id; empty when there is none.
QString LoadResString(int id);
QIcon LoadAppIcon();
// IDB_LAMP_ON (green) or IDB_LAMP_OFF (red), 12 x 12 round lamps on black; a null pixmap for other ids.
QPixmap LoadLampBitmap(int id);
