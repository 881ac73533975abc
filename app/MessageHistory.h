#pragma once
// What the one-line Msg Log said before: each text it shows is kept with its
// time (the latest 100), the last ones are in its tooltip, and its context
// menu's "Message history..." shows them all, so that a link loss's reason
// stays readable after a later message replaced it.
#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;

class CMessageHistory : public QObject {
public:
    explicit CMessageHistory(QLineEdit& log);

    static constexpr int kKept = 100;
    static constexpr int kInTooltip = 8;

    // Oldest first: "16:07:52  The port went away (adapter unplugged?)".
    const QStringList& Entries() const { return m_entries; }
    // The whole history as the box shows it, newest first.
    QString Text() const;

private:
    void Note(const QString& text);
    void ShowAll();

    QLineEdit& m_log;
    QStringList m_entries;
    QString m_baseTip;
    bool m_bTipTaken = false;
};
