#include "platform/qt/MessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

void PumpMessage(int maxWaitMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (maxWaitMs <= 0)
        return;
    // A short nested loop: returns on the timer at the latest.
    QEventLoop loop;
    QTimer::singleShot(maxWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void SleepUiMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
