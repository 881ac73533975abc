/*
 * Runs the tab dialog around four loop pages that it owns as members and lends to the tab control
 * while the window exists. Tab changes move m_nShown and the link's target window together, and
 * upload and download then act on the shown page's group. Creating and destroying the window mutes
 * the tab control's signals, so page and target are set by hand there.
 */
#include "params/ParamConfigDlg.h"

#include "params/ParamConfigDlgIds.h"
#include "params/ParamsTexts.h"
#include "platform/core/MessageBox.h"
#include "ui_ParamConfigDlg.h"

#include <QAbstractButton>
#include <QSignalBlocker>
#include <QTabWidget>

CParamConfigDlg::CParamConfigDlg(IScreenLink& link, QWidget* parent)
    : CDialog(parent),
      m_pagePos(link),
      m_pageVel(link),
      m_pageCurrent(link),
      m_pageThreshold(link),
      m_link(link),
      m_ui(std::make_unique<Ui::ParamConfigDlg>())
{
    m_ui->setupUi(this);
    m_tab = qobject_cast<QTabWidget*>(GetDlgItem(ParamConfigIds::kTab));
    for (int i = 0; i < 4; ++i)
        Page(i)->setParent(m_tab, Qt::Widget);
    if (m_tab)
        connect(m_tab, &QTabWidget::currentChanged, this, [this](int index) { OnSelchangeTab(index); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(ParamConfigIds::kUpload)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnUpload(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(ParamConfigIds::kDownload)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnDownload(); });
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(ParamConfigIds::kExit)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnOK(); });
}

CParamConfigDlg::~CParamConfigDlg()
{
    // Done here, while this class's members and its OnDestroy override still exist; from the base
    // destructor the override could no longer be reached.
    DestroyWindow();
    // The pages are members: take them out of the tab control before it goes.
    for (int i = 0; i < 4; ++i)
        Page(i)->setParent(nullptr);
}

CLoopPage* CParamConfigDlg::Page(int index)
{
    switch (index) {
    case 0:
        return &m_pagePos;
    case 1:
        return &m_pageVel;
    case 2:
        return &m_pageCurrent;
    case 3:
        return &m_pageThreshold;
    default:
        return nullptr;
    }
}

CLoopPage* CParamConfigDlg::ShownPage()
{
    return Page(m_nShown);
}

bool CParamConfigDlg::OnInitDialog()
{
    // Inserting the first tab already emits currentChanged, which would run OnSelchangeTab while
    // later pages are not yet created. The block lasts to the return, hence the explicit m_nShown
    // and SetTargetWindow.
    const QSignalBlocker quiet(m_tab);
    m_nShown = 0;
    for (int i = 0; i < 4; ++i) {
        CLoopPage* page = Page(i);
        page->Create();  // fills its fields from the register image
        if (m_tab)
            m_tab->insertTab(i, page, QString::fromUtf8(kParamTabTexts[i]));
    }
    if (m_tab)
        m_tab->setCurrentIndex(0);
    m_link.SetTargetWindow(m_pagePos.GetSafeHwnd());
    return true;
}

void CParamConfigDlg::OnDestroy()
{
    // clear() takes the pages out without deleting them, and the index changes it causes must not
    // redirect the target window to a page about to be destroyed.
    const QSignalBlocker quiet(m_tab);
    if (m_tab)
        m_tab->clear();
    for (int i = 0; i < 4; ++i)
        Page(i)->DestroyWindow();
}

void CParamConfigDlg::OnSelchangeTab(int index)
{
    // An emptied tab control reports index -1. Returning before m_nShown is stored keeps it within
    // 0 to 3, which lets OnUpload and OnDownload use ShownPage() without a null check.
    CLoopPage* page = Page(index);
    if (!page)
        return;
    m_nShown = index;
    m_link.SetTargetWindow(page->GetSafeHwnd());
}

void CParamConfigDlg::OnUpload()
{
    m_link.QueueReads(ShownPage()->Group());
}

void CParamConfigDlg::OnDownload()
{
    CLoopPage* page = ShownPage();
    // Only a page the person sees is written.
    if (!page->IsWindowCreated() || !m_tab || m_tab->currentWidget() != page || page->isHidden())
        return;
    const std::string bad = page->BoxesToFields();
    if (!bad.empty()) {
        ShowMessageBox(bad);
        return;
    }
    // Built only after BoxesToFields has stored every box, so the pairs carry what is typed now,
    // in the group's queueing order.
    std::vector<std::pair<int, int>> writes;
    for (int address : page->Group())
        writes.emplace_back(address, page->FieldOf(address));
    m_link.QueueWrites(writes);
}

void CParamConfigDlg::FollowWrite(int address, int32_t value)
{
    if (!IsWindowCreated())
        return;
    // Hidden pages are told too, since a tab change does not refill their boxes.
    for (int i = 0; i < 4; ++i)
        Page(i)->FollowWrite(address, value);
}
