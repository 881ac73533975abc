#include "params/ProgressDlg.h"

#include "params/ParamsTexts.h"
#include "params/ProgressDlgIds.h"
#include "ui_ProgressDlg.h"

#include <QBoxLayout>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace {

// Fixed size of template 133 (187 x 57 dialog units).
constexpr int kWidthPx = 280;
constexpr int kHeightPx = 95;

}  // namespace

void CProgressCtrl::Attach(QWidget* control)
{
    m_pBar = qobject_cast<QProgressBar*>(control);
}

void CProgressCtrl::SetRange(int lower, int upper)
{
    if (m_pBar)
        m_pBar->setRange(lower, upper);
}

void CProgressCtrl::SetPos(int pos)
{
    if (!m_pBar)
        return;
    // QProgressBar ignores a value outside its range; a native bar pins it.
    m_pBar->setValue(qBound(m_pBar->minimum(), pos, m_pBar->maximum()));
}

int CProgressCtrl::GetPos() const
{
    return m_pBar ? m_pBar->value() : 0;
}

CProgressDlg::CProgressDlg(QWidget* parent) : CDialog(parent), m_ui(std::make_unique<Ui::ProgressDlg>())
{
    m_ui->setupUi(this);
    // A caption bar with an empty title and no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_progress.Attach(GetDlgItem(ProgressIds::kProgressBar));
    m_stStatus.Attach(GetDlgItem(ProgressIds::kStatusLine));
    // The owners change the status line at every answer: its text must not
    // lay the window out anew each time (the window has a fixed size anyway).
    if (QLabel* status = m_stStatus.Widget())
        status->setSizePolicy(QSizePolicy::Ignored, status->sizePolicy().verticalPolicy());

    m_pCancel = new QPushButton(QString::fromUtf8(kProgressCancelText), this);
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pCancel->setProperty("controlId", ProgressIds::kCancel);
    m_pCancel->setAutoDefault(false);
    m_pCancel->hide();
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(m_pCancel);
        box->addLayout(row);
    }
    FitSize();
}

void CProgressDlg::FitSize()
{
    // The template's size, grown by the Cancel row when there is one (and by
    // whatever larger fonts need).
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize need;
    if (QLayout* l = layout()) {
        l->invalidate();
        need = l->totalSizeHint();
    }
    setFixedSize(qMax(kWidthPx, need.width()), qMax(kHeightPx, need.height()));
}

void CProgressDlg::SetCancelAction(std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    m_pCancel->setVisible(static_cast<bool>(m_cancel));
    FitSize();
}

void CProgressDlg::OnCancel()
{
    if (m_cancel && IsWindowCreated()) {
        const auto cancel = m_cancel;  // the action may destroy the window and clear it
        cancel();
    }
}

void CProgressDlg::OnDestroy()
{
    m_cancel = nullptr;
    m_pCancel->hide();
    FitSize();
}

CProgressDlg::~CProgressDlg() = default;

bool CProgressDlg::OnInitDialog()
{
    // Every window starts from the template: its caption line, an empty status
    // line and an empty bar.
    SetDlgItemText(ProgressIds::kCaptionLine, QString::fromUtf8(kProgressDefaultCaption));
    m_stStatus.SetWindowText(QString());

    // Topmost, without moving or resizing it.
    const QPoint where = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    move(where);

    m_progress.SetRange(0, 100);
    m_progress.SetStep(10);
    m_progress.SetPos(0);
    return true;
}

bool CProgressDlg::Open()
{
    if (IsWindowCreated())
        return false;
    Create();
    CenterWindow();
    ShowWindow();
    return true;
}

void CProgressDlg::SetCaptionLine(const QString& text)
{
    SetDlgItemText(ProgressIds::kCaptionLine, text);
}
