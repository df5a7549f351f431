#pragma once
// Multicast delegate: a list of plain function pointers called in order.
// VOID_TYPE fills the argument places a delegate does not use and stands for
// "no result"; those places are left out of the function type, so
// NDelegate<VOID_TYPE, NEntity*, int> holds void (*)(NEntity*, int).

#include <type_traits>

#include "engine/core/NUtilVector.h"

struct VOID_TYPE {};

namespace NDelegateDetail {

template <typename... Ts>
struct TypeList {};

template <typename Done, typename... Rest>
struct DropVoid;
template <typename... Done>
struct DropVoid<TypeList<Done...>> {
  using type = TypeList<Done...>;
};
template <typename... Done, typename T, typename... Rest>
struct DropVoid<TypeList<Done...>, T, Rest...>
    : DropVoid<std::conditional_t<std::is_same_v<T, VOID_TYPE>, TypeList<Done...>, TypeList<Done..., T>>,
               Rest...> {};

template <typename R, typename Args>
class Base;

template <typename R, typename... Args>
class Base<R, TypeList<Args...>> {
 public:
  using UFuncType = R (*)(Args...);

  void add(UFuncType function) { functions.push(function); }
  Base& operator+=(UFuncType function) {
    add(function);
    return *this;
  }
  void remove(UFuncType function) { functions.eraseElement(function); }
  bool empty() const { return functions.count == 0; }

  // The last function's result, or defaultResult when none ran. Functions may
  // add to the list while it runs; the count is read again after each call.
  R operator()(Args... args) const {
    R result = defaultResult;
    for (unsigned i = 0; i < functions.count; ++i)
      if (UFuncType f = functions.data[i]) result = f(args...);
    return result;
  }

  NUtilVector<UFuncType> functions;
  R defaultResult{};
};

template <typename... Args>
class Base<void, TypeList<Args...>> {
 public:
  using UFuncType = void (*)(Args...);

  void add(UFuncType function) { functions.push(function); }
  Base& operator+=(UFuncType function) {
    add(function);
    return *this;
  }
  void remove(UFuncType function) { functions.eraseElement(function); }
  bool empty() const { return functions.count == 0; }

  void operator()(Args... args) const {
    for (unsigned i = 0; i < functions.count; ++i)
      if (UFuncType f = functions.data[i]) f(args...);
  }

  NUtilVector<UFuncType> functions;
  VOID_TYPE defaultResult{};
};

}  // namespace NDelegateDetail

template <typename R, typename A1 = VOID_TYPE, typename A2 = VOID_TYPE, typename A3 = VOID_TYPE,
          typename A4 = VOID_TYPE, typename A5 = VOID_TYPE>
class NDelegate
    : public NDelegateDetail::Base<
          std::conditional_t<std::is_same_v<R, VOID_TYPE>, void, R>,
          typename NDelegateDetail::DropVoid<NDelegateDetail::TypeList<>, A1, A2, A3, A4, A5>::type> {};
