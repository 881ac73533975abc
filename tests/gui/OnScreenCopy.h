#pragma once
// Cases that need a screen of their own size and font density run in a copy
// of the test program started on an offscreen screen of that size, with
// window frames. The copy has kOnScreenVar set; the cases it runs are
// registered (or instantiated) only there.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <ostream>

namespace guitest {

inline constexpr char kOnScreenVar[] = "ARDEL_TEST_ON_SCREEN";

struct Screen {
    int width;
    int height;
    int dpi;
};

inline void PrintTo(const Screen& s, std::ostream* os)
{
    *os << s.width << "x" << s.height << " at " << s.dpi << " dpi";
}

inline bool InOnScreenCopy()
{
    return !qEnvironmentVariableIsEmpty(kOnScreenVar);
}

// Runs the cases `filter` selects in a copy of this program on `screen`;
// expects `tests` of them to pass, and shows the copy's output otherwise.
inline void RunOnScreen(const Screen& screen, const QString& filter, int tests)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2}]}")
                   .arg(screen.width)
                   .arg(screen.height)
                   .toUtf8());
    file.close();

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOnScreenVar), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    // As on X11: the font density scales the whole window, and the screen has fewer pixels of that scale.
    env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(screen.dpi));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(copy.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(copy.readAll());
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    const QString passed = QStringLiteral("[  PASSED  ] %1 test%2.").arg(tests).arg(tests == 1 ? "" : "s");
    EXPECT_TRUE(output.contains(passed)) << output.toStdString();
}

}  // namespace guitest
