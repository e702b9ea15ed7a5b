#include "core/DeviceThread.h"

namespace lumora::sim {

TDeviceThread::TDeviceThread(QObject& device) : device_(device), home_(QThread::currentThread()) {
    thread_.setObjectName("device");
    device_.moveToThread(&thread_);
    thread_.start();
}

TDeviceThread::~TDeviceThread() {
    // Only the thread an object lives on may give it away.
    QMetaObject::invokeMethod(&device_, [this] { device_.moveToThread(home_); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

}  // namespace lumora::sim
