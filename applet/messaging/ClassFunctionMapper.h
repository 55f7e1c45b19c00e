#pragma once
// ClassFunctionMapper: the record a command map keeps for one message name.
//
// ClassData names a member function of `Class` taking `Argument` and
// returning `Result` by value, and the object to call it on; a null object
// means the manager that dispatches the message. Plain value type; the
// object is not owned.

namespace VORBUtils {

template <typename Result, typename Argument, typename Class>
class ClassFunctionMapper {
 public:
  struct ClassData {
    Result (Class::*method)(Argument) = nullptr;
    Class* object = nullptr;
  };
};

}  // namespace VORBUtils
