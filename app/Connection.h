#pragma once
// The main window's start-up connection and the texts of a port that did not
// open: shared by the main window and the Port Config dialog.
// User-interface thread only.
#include "link/DriveLink.h"
#include "link/DriveRegisters.h"
#include "platform/core/WindowMessages.h"

#include <string>

enum class StartupResult { NoPort, OpenFailed, Opened };

// The start-up connection: list the ports, open entry 0 at `baud` (57600 on a
// first start) 8N1 with line mode 2, name `mainWindow` as the byte receiver,
// start the poll worker and queue the link check at cursor 128. Shows
// "Not Found Port" / "Can not Open Port".
StartupResult StartupConnect(CDriveLink& link, WindowHandle mainWindow, int baud = kDefaultBaud);

// `text` ("Can not Open Port" and its dialog form) with a second line saying
// why the port did not open: no such device, busy, or permission.
std::string CanNotOpenMessage(const CDriveLink& link, const char* text);
