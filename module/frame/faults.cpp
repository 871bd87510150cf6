// Fault points of the test build; empty in every other build.
#include "module/frame/faults.hpp"

#ifdef QUIVA_FAULT_POINTS

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quiva::py {
namespace {

struct Armed {
  std::string point;
  long at = 0;
};

Armed read_armed() {
  Armed armed;
  const char* setting = std::getenv("QUIVA_FAULT");
  if (setting == nullptr) return armed;
  const char* colon = std::strrchr(setting, ':');
  if (colon == nullptr) return armed;
  armed.point.assign(setting, colon);
  armed.at = std::strtol(colon + 1, nullptr, 10);
  return armed;
}

}  // namespace

bool fault_point(const char* point) noexcept {
  static const Armed armed = read_armed();
  static std::atomic<long> passed{0};
  if (armed.at <= 0 || armed.point != point) return false;
  return passed.fetch_add(1) + 1 == armed.at;
}

}  // namespace quiva::py

#endif
