/*
 * Listens to the log line's textChanged and keeps each non-empty text with the time it appeared.
 * Note does the work per message: it stamps and stores the entry, drops the oldest beyond the
 * limit and rebuilds the tooltip. Being a child of the log line, the object is destroyed with it.
 */
#include "app/MessageHistory.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>

CMessageHistory::CMessageHistory(QLineEdit& log) : QObject(&log), m_log(log)
{
    connect(&m_log, &QLineEdit::textChanged, this, [this](const QString& text) { Note(text); });
    m_log.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_log, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The custom policy replaces the line's own menu, so the standard one is built here and
        // extended. The caller owns it, and since popup returns at once, it is left to delete
        // itself on closing.
        QMenu* menu = m_log.createStandardContextMenu();
        menu->addSeparator();
        QAction* history = menu->addAction(QStringLiteral("Message history..."));
        history->setEnabled(!m_entries.isEmpty());
        connect(history, &QAction::triggered, this, [this] { ShowAll(); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_log.mapToGlobal(at));
    });
}

void CMessageHistory::Note(const QString& text)
{
    if (text.isEmpty())
        return;
    // Taken once, at the first message: later the tooltip already holds messages, and taking it
    // again would nest them.
    if (!m_bTipTaken) {
        m_baseTip = m_log.toolTip();  // what the window's table of tips gave it
        m_bTipTaken = true;
    }
    m_entries.push_back(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + text);
    while (m_entries.size() > kKept)
        m_entries.pop_front();
    QStringList last;
    for (qsizetype i = m_entries.size() - 1; i >= 0 && last.size() < kInTooltip; --i)
        last.push_back(m_entries[i]);
    m_log.setToolTip((m_baseTip.isEmpty() ? QString() : m_baseTip + QStringLiteral("\n\n")) +
                     QStringLiteral("Last messages (right-click: Message history...):\n") + last.join('\n'));
}

QString CMessageHistory::Text() const
{
    QStringList newestFirst;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        newestFirst.push_back(m_entries[i]);
    return newestFirst.join('\n');
}

void CMessageHistory::ShowAll()
{
    // The text is a snapshot: messages that arrive while this modal box is open are kept but
    // appear only at the next opening.
    QDialog box(m_log.window());
    box.setWindowTitle(QStringLiteral("Message history"));
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QPlainTextEdit(Text(), &box);
    text->setReadOnly(true);
    text->setObjectName(QStringLiteral("messageHistoryText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.resize(560, 320);
    box.exec();
}
