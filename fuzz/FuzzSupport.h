#pragma once
// What every fuzz target shares: a property check that stops the run with the input kept,
// and a reader that carves typed values out of the fuzzer's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A failed property is a crash for libFuzzer: it saves the input that shows it.
#define FUZZ_CHECK(Condition)                                                                                \
    do {                                                                                                     \
        if (!(Condition)) {                                                                                  \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #Condition, __FILE__, __LINE__);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

class TFuzzInput
{
  public:
    TFuzzInput(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

    bool Empty() const { return FAt >= FSize; }
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    std::uint32_t Number(std::uint32_t Limit) // 0..Limit-1
    {
        std::uint32_t v = Byte();
        v = (v << 8) | Byte();
        return Limit ? v % Limit : 0;
    }
    // A piece of at most MaxLength bytes; its length comes first.
    std::string_view Piece(std::size_t MaxLength)
    {
        std::size_t n = Byte();
        if (MaxLength > 255)
            n = (n << 8) | Byte();
        n = std::min({n, MaxLength, FSize - std::min(FAt, FSize)});
        std::string_view piece(reinterpret_cast<const char*>(FData) + FAt, n);
        FAt += n;
        return piece;
    }
    std::string_view Rest()
    {
        std::string_view rest(reinterpret_cast<const char*>(FData) + std::min(FAt, FSize),
                              FSize - std::min(FAt, FSize));
        FAt = FSize;
        return rest;
    }

  private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};
