#pragma once
// A simulated device's control channel: one command per line on stdin while it runs, each
// answered with one line on stdout. It lives as long as the returned object.

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace lumora::sim {

std::unique_ptr<QObject> ListenForControl(std::function<std::string(const std::string& line)> answer);

}  // namespace lumora::sim
