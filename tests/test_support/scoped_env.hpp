// Sets an environment variable for the length of a scope and puts the old value back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace ql::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value)
      : name_(std::move(name)), old_(platform::getEnv(name_)) {
    platform::setEnv(name_, value);
    ::tzset();  // TZ is read again only when asked
  }
  ~ScopedEnv() {
    if (old_) {
      platform::setEnv(name_, *old_);
    } else {
#ifdef _WIN32
      ::_putenv_s(name_.c_str(), "");
#else
      ::unsetenv(name_.c_str());
#endif
    }
    ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace ql::test
