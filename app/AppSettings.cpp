/*
 * Loads the remembered link, monitor and window settings from QSettings and writes them back. Load
 * starts from a default AppSettings and replaces a checked field only when the stored value
 * passes, so one bad entry leaves the others alone. Signals and colours are stored as text and
 * turned back by the helpers below. Load and Save both end in NoteStatus, which puts the QSettings
 * status into words for Problem.
 */
#include "app/AppSettings.h"

#include "monitor/MonitorSettings.h"
#include "monitor/SignalCatalog.h"

#include <QColor>
#include <QSettings>

#include <algorithm>

namespace {

constexpr int kMaxTimeoutMs = 60000;

template <class List>
bool Listed(const List& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Colours as a person reads them: "#rrggbb".
QString ColourName(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c)).name();
}

// Leaves `c` untouched when the text is no colour. A missing key arrives as an empty string, which
// QColor holds invalid, so the caller's default survives.
bool ColourFrom(const QString& name, COLORREF& c)
{
    const QColor colour(name);
    if (!colour.isValid())
        return false;
    c = RGB(colour.red(), colour.green(), colour.blue());
    return true;
}

// A signal by its display name, so that the file reads and outlives a change of the list's order.
int SignalFrom(const QString& name, int fallback)
{
    // A name no longer in kSignals ends in the fallback rather than in another signal's index.
    for (int i = 0; i < kSignalCount; ++i)
        if (name == QString::fromUtf8(kSignals[static_cast<size_t>(i)].name))
            return i;
    return fallback;
}

int IntFrom(const QSettings& s, const QString& key, int fallback)
{
    bool ok = false;
    // toInt clears `ok` for a missing key as well as for text that is no number.
    const int value = s.value(key).toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace

CSettingsStore::CSettingsStore()
    : m_pSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ardel"),
                                              QStringLiteral("ardel-servo")))
{
}

CSettingsStore::CSettingsStore(const QString& filePath)
    : m_pSettings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// Defined here, where QSettings is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CSettingsStore::~CSettingsStore() = default;

AppSettings CSettingsStore::Load() const
{
    const QSettings& s = *m_pSettings;
    AppSettings a;
    a.port = s.value(QStringLiteral("link/port")).toString().toStdString();
    if (const int baud = IntFrom(s, QStringLiteral("link/baud"), a.baud); Listed(kBaudRates, baud))
        a.baud = baud;
    // A stored 0 or 60001 is dropped and the default of 100 stays.
    if (const int ms = IntFrom(s, QStringLiteral("link/timeoutMs"), a.timeoutMs); ms >= 1 && ms <= kMaxTimeoutMs)
        a.timeoutMs = ms;
    for (size_t c = 0; c < a.channels.size(); ++c) {
        ChannelSettings& ch = a.channels[c];
        // Keys count from 1: c = 0 reads "monitor/CN1/signal".
        const QString group = QStringLiteral("monitor/CN%1/").arg(c + 1);
        ch.signal = SignalFrom(s.value(group + QStringLiteral("signal")).toString(), ch.signal);
        ColourFrom(s.value(group + QStringLiteral("colour")).toString(), ch.colour);
        if (const int w = IntFrom(s, group + QStringLiteral("width"), ch.width); w >= 1 && w <= 5)
            ch.width = w;
    }
    if (const int ms = IntFrom(s, QStringLiteral("monitor/windowMs"), a.windowMs); Listed(monitor::kWindowMs, ms))
        a.windowMs = ms;
    if (const int ms = IntFrom(s, QStringLiteral("monitor/sampleMs"), a.samplePeriodMs);
        Listed(monitor::kSamplePeriodMs, ms))
        a.samplePeriodMs = ms;
    a.geometry = s.value(QStringLiteral("window/geometry")).toByteArray();
    NoteStatus(false);
    return a;
}

void CSettingsStore::NoteStatus(bool saving) const
{
    const std::string file = m_pSettings->fileName().toStdString();
    switch (m_pSettings->status()) {
    case QSettings::NoError:
        m_strProblem.clear();
        break;
    case QSettings::FormatError:
        m_strProblem = "The settings file " + file + " could not be read; the defaults are used.";
        break;
    case QSettings::AccessError:
        m_strProblem = saving ? "The settings cannot be written to " + file + "; they are not kept for the next start."
                              : "The settings file " + file + " cannot be read; the defaults are used.";
        break;
    }
}

void CSettingsStore::Save(const AppSettings& a)
{
    QSettings& s = *m_pSettings;
    // An empty port is not written, so the port stored earlier stays remembered. The geometry
    // below is treated alike.
    if (!a.port.empty())
        s.setValue(QStringLiteral("link/port"), QString::fromStdString(a.port));
    s.setValue(QStringLiteral("link/baud"), a.baud);
    s.setValue(QStringLiteral("link/timeoutMs"), a.timeoutMs);
    for (size_t c = 0; c < a.channels.size(); ++c) {
        const ChannelSettings& ch = a.channels[c];
        const QString group = QStringLiteral("monitor/CN%1/").arg(c + 1);
        // Keeps the index inside kSignals: -1 is stored as entry 0, kSignalCount as the last
        // entry.
        const int signal = std::clamp(ch.signal, 0, kSignalCount - 1);
        s.setValue(group + QStringLiteral("signal"), QString::fromUtf8(kSignals[static_cast<size_t>(signal)].name));
        s.setValue(group + QStringLiteral("colour"), ColourName(ch.colour));
        s.setValue(group + QStringLiteral("width"), ch.width);
    }
    s.setValue(QStringLiteral("monitor/windowMs"), a.windowMs);
    s.setValue(QStringLiteral("monitor/sampleMs"), a.samplePeriodMs);
    if (!a.geometry.isEmpty())
        s.setValue(QStringLiteral("window/geometry"), a.geometry);
    // sync writes the file now, so it has to come before NoteStatus for a failed write to show in
    // the status.
    s.sync();
    NoteStatus(true);
}
