#pragma once
// Which interpreters the module accepts: those whose version text starts with
// the version it was compiled for, not followed by a further digit (so 3.11.4
// and 3.11+ pass, 3.110 does not).

#include <cstring>
#include <string>

namespace velmaris {

constexpr const char* compiled_python_version = "3.11";

inline bool interpreter_version_matches(const char* version_text) {
  const std::size_t length = std::strlen(compiled_python_version);
  if (std::strncmp(version_text, compiled_python_version, length) != 0) return false;
  const char next = version_text[length];
  return !(next >= '0' && next <= '9');
}

inline std::string version_mismatch_message(const char* version_text) {
  return std::string("Python version mismatch: module was compiled for Python ") +
         compiled_python_version + ", but the interpreter version is incompatible: " +
         version_text + ".";
}

}  // namespace velmaris
