#include "app/AppResources.h"

static void InitQrc()
{
    Q_INIT_RESOURCE(resources);
}

void InitAppResources()
{
    static const bool done = (InitQrc(), true);
    (void)done;
}

QString LoadResString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return QStringLiteral("关于 ArdelStepMotor(&A)...");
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
        return QPixmap(QStringLiteral(":/icons/lamp-grey.png"));
    return {};
}
