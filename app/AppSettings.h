#pragma once
// What ardel-servo remembers between runs, with QSettings in its usual place
// ($XDG_CONFIG_HOME/ardel/ardel-servo.conf, ~/.config when unset): the last
// port that connected and its baud rate, the answer time-out, the four
// channels, "Monitor:" and "Sample:", and the window's geometry. A value
// missing or out of range reads as a first start has it.
#include "link/DriveRegisters.h"
#include "monitor/CurveData.h"
#include "platform/core/ColorRef.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <string>

class QSettings;

struct ChannelSettings {
    int signal = 0;  // index in the channel combos; 0 is "None"
    COLORREF colour = 0;
    int width = 1;  // 1 to 5
};

struct AppSettings {
    std::string port;  // the last port that connected; "" before any did
    int baud = kDefaultBaud;
    int timeoutMs = 100;
    // CN1 to CN4: the curve's default colours, one pixel wide.
    std::array<ChannelSettings, curve::kChannels> channels = {{{0, curve::kDefaultColors[0], 1},
                                                               {0, curve::kDefaultColors[1], 1},
                                                               {0, curve::kDefaultColors[2], 1},
                                                               {0, curve::kDefaultColors[3], 1}}};
    int windowMs = 1000;       // "Monitor:"
    int samplePeriodMs = 100;  // "Sample:"
    QByteArray geometry;       // QWidget::saveGeometry; empty: the window's first size
};

class CSettingsStore {
public:
    // The user's own settings.
    CSettingsStore();
    // A file of this form elsewhere (tests).
    explicit CSettingsStore(const QString& filePath);
    ~CSettingsStore();

    AppSettings Load() const;
    // Written through at once, so that a program killed later keeps them.
    void Save(const AppSettings& settings);
    // What went wrong with the file at the last Load or Save, in words for
    // the Msg Log; empty when nothing did.
    std::string Problem() const { return m_strProblem; }

private:
    void NoteStatus(bool saving) const;

    std::unique_ptr<QSettings> m_pSettings;
    mutable std::string m_strProblem;
};
