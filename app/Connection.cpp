/*
 * Opens the first listed port at start-up and begins the link check. The order matters: the ports
 * are listed before entry 0 is opened, and the poll worker's first read is queued only once the
 * port is open.
 */
#include "app/Connection.h"

#include "app/AppTexts.h"
#include "platform/core/MessageBox.h"

namespace {

constexpr int kStartupLineMode = 2;  // DTR and RTS held off

}  // namespace

StartupResult StartupConnect(CDriveLink& link, WindowHandle mainWindow, int baud)
{
    if (link.ListPorts() == 0) {
        ShowMessageBox(kNotFoundPortText);
        return StartupResult::NoPort;
    }
    link.State().SetLinkFlag(0);
    if (!link.OpenListed(0, baud, kStartupLineMode, mainWindow)) {
        ShowMessageBox(CanNotOpenMessage(link, kCanNotOpenPortText));
        return StartupResult::OpenFailed;
    }
    link.Scheduler().StartAt(kRegLinkCheck);
    link.Scheduler().QueueRead(kRegLinkCheck);
    return StartupResult::Opened;
}

std::string CanNotOpenMessage(const CDriveLink& link, const char* text)
{
    const std::string why = link.WhyNotOpen();
    // Without a reason the text stands alone, with no trailing line break.
    return why.empty() ? std::string(text) : std::string(text) + "\n" + why;
}
