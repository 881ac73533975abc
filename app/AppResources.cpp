#include "app/AppResources.h"

#include "app/AppTexts.h"
#include "app/ControlTips.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

static void InitQrc()
{
    Q_INIT_RESOURCE(resources);
}

// Without a desktop's icon theme Qt falls back to hicolor, which holds
// applications' own icons only. Its index (thousands of lines) would be parsed
// at the first standard icon a dialog asks for (about 4 ms before the first
// message box shows) only to find nothing there: the style's own icons are
// drawn either way.
static void SkipBareIconTheme()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QIcon::themeName() != QLatin1String("hicolor"))
        return;
    // An empty list would mean Qt's default ones again; the resources' own
    // folder holds no theme.
    const QStringList noTheme{QStringLiteral(":/icons")};
    if (QIcon::themeSearchPaths() != noTheme)
        QIcon::setThemeSearchPaths(noTheme);
}

void InitAppResources()
{
    static const bool done = (InitQrc(), true);
    (void)done;
    SkipBareIconTheme();
    InstallControlTips();
    // The templates ask for SimSun; where it is missing, a CJK face keeps the
    // Chinese texts and the metrics close to it rather than a Latin serif.
    if (QFont::substitutes(QStringLiteral("SimSun")).isEmpty())
        QFont::insertSubstitutions(
            QStringLiteral("SimSun"),
            {QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
             QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
}

QString LoadResString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return QString::fromUtf8(kAboutItemText);
    default:
        return {};
    }
}

// Our images are all PNG, decoded by Qt itself. Read by name or with format
// detection on, Qt first loads every image format plugin installed to ask
// whether one of them reads PNG, which costs the start-up several ms.
static QPixmap LoadPng(const QString& path)
{
    InitAppResources();
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon LoadAppIcon()
{
    return QIcon(LoadPng(QStringLiteral(":/icons/ardel.png")));
}

QPixmap LoadLampBitmap(int id)
{
    if (id == IDB_LAMP_ON)
        return LoadPng(QStringLiteral(":/icons/lamp-green.png"));
    if (id == IDB_LAMP_OFF)
        return LoadPng(QStringLiteral(":/icons/lamp-red.png"));
    return {};
}
