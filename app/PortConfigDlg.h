#pragma once
// The Port Config dialog: pick a port and a baud rate, connect (open, start
// the poll worker, run the link check under a progress window with a 5 s
// time-out) and disconnect.
#include "link/DriveLink.h"
#include "params/ProgressDlg.h"
#include "platform/qt/Dialog.h"

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class PortConfigDlg;
}

class CPortConfigDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPortConfigDlg(CDriveLink& link, QWidget* parent = nullptr);
    ~CPortConfigDlg() override;

    static constexpr int kConnectTimer = 1;  // the link check's 500 ms tick

    int m_nBaudRate = kDefaultBaud;  // set by the opener; the rate chosen at Connect
    int m_nConnectTicks = 0;
    CProgressDlg m_dlgProgress;
    // Set by the opener: called whenever this dialog opens or closes the port
    // or ends a link check, so that the opener's status fields follow at once.
    std::function<void()> m_onLinkChanged;
    // Where the adapters' names are read (sysfs and /dev below it); tests give a fake tree.
    std::string m_strSystemRoot = "/";

    void OnConnect();
    void OnDisconnect();
    void OnTimer(int id) override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    // The list entry chosen in each combo; -1 for none or a typed text.
    int PortSelection() const;
    int BaudSelection() const;
    // Buttons, combos and field 1101 for a link that is up or not.
    void ShowLinkUp(bool up);
    void NotifyLinkChanged();

    CDriveLink& m_link;
    std::unique_ptr<Ui::PortConfigDlg> m_ui;
};
