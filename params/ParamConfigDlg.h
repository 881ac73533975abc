#pragma once
// "Parameter Config" (template 139): a tab control with the four loop pages;
// "UpLoad" reads and "DownLoad" writes the shown page's register group. The
// shown page is the target window while the dialog is open.
#include "link/ScreenLink.h"
#include "params/CurrentLoopPage.h"
#include "params/PosLoopPage.h"
#include "params/ThresholdPage.h"
#include "params/VelLoopPage.h"
#include "platform/qt/Dialog.h"

#include <array>
#include <memory>

class QTabWidget;

namespace Ui {
class ParamConfigDlg;
}

class CParamConfigDlg : public CDialog {
    Q_OBJECT
public:
    explicit CParamConfigDlg(IScreenLink& link, QWidget* parent = nullptr);
    ~CParamConfigDlg() override;

    void OnSelchangeTab(int index);
    void OnUpload();
    // Checks every box of the shown page first: one bad box and nothing is
    // written; a page that is not on the screen writes nothing either.
    void OnDownload();
    // A write the drive confirmed while the dialog is open: the page that
    // shows the register follows it.
    void FollowWrite(int address, int32_t value);

    // The page of tab `index` (0 to 3), and the one shown.
    CLoopPage* Page(int index);
    CLoopPage* ShownPage();

    QTabWidget* m_tab = nullptr;
    CPosLoopPage m_pagePos;
    CVelLoopPage m_pageVel;
    CCurrentLoopPage m_pageCurrent;
    CThresholdPage m_pageThreshold;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    IScreenLink& m_link;
    std::unique_ptr<Ui::ParamConfigDlg> m_ui;
    int m_nShown = 0;
};
