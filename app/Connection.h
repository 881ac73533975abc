#pragma once
// Bringing the drive link up and down: shared by the main window's start-up
// connection and the Port Config dialog. User-interface thread only.
#include "app/DriveLink.h"
#include "link/DriveRegisters.h"
#include "platform/core/WindowMessages.h"

#include <string>

// Fills link.portList (preferred names first, then the remembered port if the
// machine lists it, then the machine's serial ports); returns how many names it holds. With ARDEL_NO_SYSTEM_PORTS set in
// the environment only the preferred names are listed.
int EnumSerialPorts(CDriveLink& link);
// The same with the machine's ports given: preferred names first, then
// `systemPorts`, each device once.
int EnumSerialPorts(CDriveLink& link, const std::vector<std::string>& systemPorts);

enum class StartupResult { NoPort, OpenFailed, Opened };

// Lists the ports anew (EnumSerialPorts), keeping the selected index on the
// port in use; a port in use that is no longer found stays listed.
void RefreshPortList(CDriveLink& link);

// The start-up connection: enumerate, open entry 0 at `baud` (57600 on a first
// start) 8N1 with line mode 2, name `mainWindow` as the byte receiver, start the
// poll worker and queue the link check at cursor 128. Shows "Not Found Port" /
// "Can not Open Port".
StartupResult StartupConnect(CDriveLink& link, WindowHandle mainWindow, int baud = kDefaultBaud);

// Opens (or shares) port `index` with `baud` and `lineMode` and makes it the
// selected port; on success names `notifyWindow`, sets the poll-run flag and
// starts the worker. The current port becomes the opened object either way.
// Returns the open result.
bool OpenAndStartPort(CDriveLink& link, int index, int baud, int lineMode, WindowHandle notifyWindow);

// Takes the link to the selected port down: Halt, bus free, gathered count 0,
// poll-run flag 0, the worker joined, then the port released if it had
// opened. No effect on the link flag.
void TakeLinkDown(CDriveLink& link);

// `text` ("Can not Open Port" and its dialog form) with a second line saying
// why the selected port did not open: no such device, busy, or permission.
std::string CanNotOpenMessage(const CDriveLink& link, const char* text);

// The port in use went away (its device hung up).
bool CurrentPortHungUp(const CDriveLink& link);

// At exit: the worker joined, the selected port released if it had opened, the
// port list emptied.
void ReleaseAtExit(CDriveLink& link);
