#pragma once
// The errors the field raises, checked exactly: the type, not a subclass, and
// the message word for word.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace velmaris_test {

inline constexpr const char* invalid_field_message =
    "Invalid spherical-harmonic coefficients or degree/order";
inline constexpr const char* bad_radius_message = "Non-finite or zero harmonic radius";

// Succeeds when f throws exactly std::invalid_argument (not a subclass) with
// exactly the given message.
template <class F>
::testing::AssertionResult throws_invalid_argument(F&& f, const std::string& message) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    if (typeid(e) != typeid(std::invalid_argument)) {
      return ::testing::AssertionFailure() << "threw a subclass of std::invalid_argument";
    }
    if (message != e.what()) {
      return ::testing::AssertionFailure() << "message was \"" << e.what() << "\"";
    }
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "threw another exception: " << e.what();
  } catch (...) {
    return ::testing::AssertionFailure() << "threw a non-standard exception";
  }
  return ::testing::AssertionFailure() << "nothing was thrown";
}

}  // namespace velmaris_test
