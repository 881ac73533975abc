#pragma once
// "Run Status" (template 144): the run state and seven fault lamps, refreshed
// from the run status word (register 129) every 500 ms while the link is up.
#include "link/ScreenLink.h"
#include "platform/qt/Dialog.h"

#include <QPixmap>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class RunStatusDlg;
}

class CRunStatusDlg : public CDialog {
    Q_OBJECT
public:
    // The lamp images come from the application's resources: green (true) or red.
    using LampLoader = std::function<QPixmap(bool green)>;

    static constexpr int kReadTimer = 1;
    static constexpr int kReadPeriodMs = 500;

    CRunStatusDlg(IScreenLink& link, LampLoader loadLamp, QWidget* parent = nullptr);
    ~CRunStatusDlg() override;

    LRESULT OnRegValue(int address, int32_t value);
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(int id) override;

    QPixmap m_bmpRed;
    QPixmap m_bmpGreen;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void SetLamp(int id, bool green);

    IScreenLink& m_link;
    LampLoader m_loadLamp;
    std::unique_ptr<Ui::RunStatusDlg> m_ui;
};
