/*
 * Runs a dialog window's life on a QDialog object that can outlast it; a nonzero m_hWnd means the
 * window exists. DoModal and Create both go through CreateWindowHandle, so the handle, the control
 * map and the created hook are done before OnInitDialog. Teardown runs OnDestroy, hide, then
 * ReleaseWindowHandle, so OnDestroy still finds handle and timers alive. Qt's close, reject and
 * accept are turned into OnClose, OnCancel and OnOK, which by default lead back to EndDialog.
 */
#include "platform/qt/Dialog.h"

#include "platform/qt/DialogCreatedHook.h"
#include "platform/qt/QtMessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

CDialog::~CDialog()
{
    if (m_bFilter)
        qApp->removeEventFilter(this);
    // Destroying the object with its window still open releases timers and handle but does not run
    // OnDestroy.
    ReleaseWindowHandle();
}

void CDialog::CreateWindowHandle()
{
    if (!m_hWnd)
        m_hWnd = QtMessageSink::Instance().Register(this);
    FindControls();
    RunDialogCreatedHook(*this);
}

void CDialog::ReleaseWindowHandle()
{
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    if (m_hWnd) {
        QtMessageSink::Instance().Unregister(m_hWnd);
        m_hWnd = 0;
    }
}

int CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    CreateWindowHandle();
    m_bModal = true;
    m_bEnded = false;
    // Stands as the result if exec() returns without EndDialog, for instance because the dialog
    // was hidden.
    m_nEndResult = IDCANCEL;
    OnInitDialog();
    // OnInitDialog may have called EndDialog already; exec() would then open a dialog that is
    // over.
    if (!m_bEnded)
        exec();
    // Taken before OnDestroy, where an override could still call EndDialog and change it.
    const int result = m_nEndResult;
    OnDestroy();
    hide();
    ReleaseWindowHandle();
    m_bModal = false;
    return result;
}

bool CDialog::Create()
{
    if (m_hWnd)
        return false;
    CreateWindowHandle();
    m_bModal = false;
    OnInitDialog();
    return true;
}

void CDialog::DestroyWindow()
{
    if (!m_hWnd)
        return;
    // A modal window only ends its loop here; DoModal tears it down afterwards, so OnDestroy runs
    // once.
    if (m_bModal) {
        EndDialog(IDCANCEL);
        return;
    }
    OnDestroy();
    hide();
    ReleaseWindowHandle();
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd)
        return;
    if (!m_bModal) {
        DestroyWindow();
        return;
    }
    m_bEnded = true;
    m_nEndResult = result;
    // Not accept() or reject(): those are overridden here and would lead back to EndDialog.
    done(result);
}

// Controls of windows this one owns (a progress window, a child dialog) are
// theirs, not this window's; pages embedded as plain child widgets are ours.
bool CDialog::InOwnedWindow(const QWidget* control) const
{
    for (const QWidget* w = control; w && w != this; w = w->parentWidget()) {
        if (w->isWindow())
            return true;
    }
    return false;
}

void CDialog::FindControls() const
{
    m_controls.clear();
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (InOwnedWindow(w))
            continue;
        const QVariant v = w->property("controlId");
        if (v.isValid())
            m_controls.try_emplace(v.toInt(), w);  // the first in tree order wins
    }
}

QWidget* CDialog::GetDlgItem(int id) const
{
    auto it = m_controls.find(id);
    // The QPointer turns null when its control is deleted, so one rebuilt under the same id is
    // found by searching again.
    if (it == m_controls.end() || !it->second) {
        FindControls();
        it = m_controls.find(id);
    }
    return it == m_controls.end() ? nullptr : it->second.data();
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* w = GetDlgItem(id);
    if (!w)
        return;
    // Every control kind the templates use has a "text" property (labels,
    // buttons, line edits); combo boxes take it as their edit text.
    if (w->metaObject()->indexOfProperty("text") >= 0)
        w->setProperty("text", text);
    else if (w->metaObject()->indexOfProperty("currentText") >= 0)
        w->setProperty("currentText", text);
}

QString CDialog::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (!w)
        return {};
    QVariant v = w->property("text");
    if (!v.isValid())
        v = w->property("currentText");
    return v.toString();
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void CDialog::CenterWindow()
{
    QRect area;
    if (QWidget* p = parentWidget(); p && p->isVisible())
        area = p->frameGeometry();
    else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid()) {
        // Sized first, because the move uses half the size: a 200x100 dialog centred on (500,400)
        // goes to (401,351).
        adjustSize();
        move(area.center() - rect().center());
    }
}

void CDialog::SetTimer(int id, int ms)
{
    // A new id gets a null entry, and the reference stores the new timer in the map.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(ms);
}

void CDialog::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    delete it->second;
    m_timers.erase(it);
}

bool CDialog::HasTimer(int id) const
{
    return m_timers.count(id) != 0;
}

void CDialog::EnablePreTranslate()
{
    if (!m_bFilter) {
        qApp->installEventFilter(this);
        m_bFilter = true;
    }
}

bool CDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (m_bFilter && e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // The application-wide filter sees other windows' keys too; isAncestorOf is false across a
        // window boundary.
        if (w == this || isAncestorOf(w))
            return PreTranslateKey(static_cast<QKeyEvent*>(e)->key());
    }
    return QDialog::eventFilter(watched, e);
}

void CDialog::closeEvent(QCloseEvent* e)
{
    // Keeps Qt from closing the window itself; an OnClose that does nothing leaves it open.
    e->ignore();
    OnClose();
}

void CDialog::reject()
{
    OnCancel();
}

void CDialog::accept()
{
    OnOK();
}
