#include "app/AppResources.h"

#include "app/AppTexts.h"
#include "app/ControlTips.h"

#include <QFont>

static void InitQrc()
{
    Q_INIT_RESOURCE(resources);
}

void InitAppResources()
{
    static const bool done = (InitQrc(), true);
    (void)done;
    InstallControlTips();
    // The templates ask for SimSun; where it is missing, a CJK face keeps the
    // Chinese texts and the metrics close to it rather than a Latin serif.
    if (QFont::substitutes(QStringLiteral("SimSun")).isEmpty())
        QFont::insertSubstitutions(QStringLiteral("SimSun"),
                                   {QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                    QStringLiteral("Droid Sans Fallback")});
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

QIcon LoadAppIcon()
{
    InitAppResources();
    return QIcon(QStringLiteral(":/icons/ardel.png"));
}

QPixmap LoadLampBitmap(int id)
{
    InitAppResources();
    if (id == IDB_LAMP_ON)
        return QPixmap(QStringLiteral(":/icons/lamp-green.png"));
    if (id == IDB_LAMP_OFF)
        return QPixmap(QStringLiteral(":/icons/lamp-red.png"));
    return {};
}
