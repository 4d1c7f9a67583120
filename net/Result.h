#pragma once
// The one way a core call reports how it went: the value, or the failure with the text a
// user reads and a code a program can test (an errno, a status, or 0 when there is none).
#include <string>
#include <utility>
#include <variant>

struct TFailure {
    std::string Text;
    int Code = 0;
};

template <class T> class TResult
{
  public:
    TResult(T Value) : FState(std::in_place_index<0>, std::move(Value)) {}
    TResult(TFailure Failure) : FState(std::in_place_index<1>, std::move(Failure)) {}

    bool Ok() const { return FState.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    const T& Value() const& { return std::get<0>(FState); }
    T& Value() & { return std::get<0>(FState); }
    T&& Value() && { return std::get<0>(std::move(FState)); }
    // Only when not Ok().
    const TFailure& Failure() const { return std::get<1>(FState); }

    T ValueOr(T Fallback) const { return Ok() ? Value() : std::move(Fallback); }

  private:
    std::variant<T, TFailure> FState;
};

// A call that gives nothing back but may fail.
struct TDone {
};
using TStatus = TResult<TDone>;
inline TStatus Done()
{
    return TDone{};
}
