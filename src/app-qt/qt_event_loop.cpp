#include "qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void QtEventLoop::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void QtEventLoop::WaitProcessingEvents(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtEventLoop::Post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&receiver_, std::move(work), Qt::QueuedConnection);
}
