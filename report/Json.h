#pragma once
// JSON text for scripts: quillo-cli's --json documents and the support snapshot's file.
// Strings are always well-formed UTF-8 in the output: a byte that starts no valid
// sequence becomes U+FFFD, control characters are escaped, so text taken from the
// system (process names, command lines, resolver files) cannot break the document.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TJsonWriter
{
  public:
    // Pretty: two-space indentation and one member per line; otherwise one line.
    explicit TJsonWriter(bool Pretty = true) : FPretty(Pretty) {}

    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    // The name of the next member; only inside an object.
    TJsonWriter& Key(std::string_view Name);

    TJsonWriter& String(std::string_view Text);
    TJsonWriter& Integer(std::int64_t Number);
    TJsonWriter& Unsigned(std::uint64_t Number);
    // A finite number; NaN and infinities, which JSON cannot hold, are written as null.
    TJsonWriter& Real(double Number);
    TJsonWriter& Bool(bool Value);
    TJsonWriter& Null();

    // Shorthands for one member.
    TJsonWriter& Member(std::string_view Name, std::string_view Text) { return Key(Name).String(Text); }
    TJsonWriter& Member(std::string_view Name, const char* Text) { return Key(Name).String(Text); }
    TJsonWriter& Member(std::string_view Name, const std::string& Text) { return Key(Name).String(Text); }
    TJsonWriter& Member(std::string_view Name, bool Value) { return Key(Name).Bool(Value); }
    TJsonWriter& Member(std::string_view Name, double Number) { return Key(Name).Real(Number); }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TJsonWriter& Member(std::string_view Name, T Number)
    {
        Key(Name);
        if constexpr (std::is_signed_v<T>)
            return Integer(Number);
        else
            return Unsigned(Number);
    }

    // The document so far; complete once every object and array is ended (a line break
    // follows the outermost value).
    const std::string& Text() const { return FText; }
    bool Complete() const { return FStack.empty() && FDone; }

  private:
    void BeforeValue();
    void Open(char Bracket, bool IsObject);
    void Close(char Bracket, bool IsObject);
    void Indent();
    void AfterValue();

    struct TLevel {
        bool IsObject;
        bool Empty = true;
    };
    bool FPretty;
    bool FKeyPending = false;
    bool FDone = false;
    std::vector<TLevel> FStack;
    std::string FText;
};

// Text as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view Text);
