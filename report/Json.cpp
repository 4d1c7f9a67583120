#include "report/Json.h"

#include "report/Utf8.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

std::string JsonQuoted(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size() + 2);
    out += '"';
    // Plain ASCII is copied as it is; anything else goes through the UTF-8 reader, which
    // turns a bad byte into U+FFFD.
    std::size_t i = 0;
    while (i < Text.size()) {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c >= 0x80) {
            std::size_t end = i;
            while (end < Text.size() && static_cast<unsigned char>(Text[end]) >= 0x80)
                ++end;
            for (const char32_t point : Utf8ToCodePoints(Text.substr(i, end - i))) {
                if (point == 0x2028 || point == 0x2029) {
                    // Valid JSON, but some script readers take them for line ends.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
                    out += escape;
                } else {
                    AppendUtf8(out, point);
                }
            }
            i = end;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

void TJsonWriter::Indent()
{
    if (!FPretty)
        return;
    FText += '\n';
    FText.append(FStack.size() * 2, ' ');
}

void TJsonWriter::BeforeValue()
{
    assert(!FDone);
    if (FStack.empty())
        return;
    TLevel& level = FStack.back();
    if (level.IsObject) {
        assert(FKeyPending && "a member's value needs its Key first");
        FKeyPending = false;
        return;
    }
    if (!level.Empty)
        FText += ',';
    level.Empty = false;
    Indent();
}

void TJsonWriter::AfterValue()
{
    if (FStack.empty()) {
        FDone = true;
        FText += '\n';
    }
}

TJsonWriter& TJsonWriter::Key(std::string_view Name)
{
    assert(!FStack.empty() && FStack.back().IsObject && !FKeyPending);
    TLevel& level = FStack.back();
    if (!level.Empty)
        FText += ',';
    level.Empty = false;
    Indent();
    FText += JsonQuoted(Name);
    FText += FPretty ? ": " : ":";
    FKeyPending = true;
    return *this;
}

void TJsonWriter::Open(char Bracket, bool IsObject)
{
    BeforeValue();
    FText += Bracket;
    FStack.push_back({IsObject});
}

void TJsonWriter::Close(char Bracket, [[maybe_unused]] bool IsObject)
{
    assert(!FStack.empty() && FStack.back().IsObject == IsObject && !FKeyPending);
    const bool empty = FStack.back().Empty;
    FStack.pop_back();
    if (!empty)
        Indent();
    FText += Bracket;
    AfterValue();
}

TJsonWriter& TJsonWriter::BeginObject()
{
    Open('{', true);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject()
{
    Close('}', true);
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray()
{
    Open('[', false);
    return *this;
}

TJsonWriter& TJsonWriter::EndArray()
{
    Close(']', false);
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view Text)
{
    BeforeValue();
    FText += JsonQuoted(Text);
    AfterValue();
    return *this;
}

TJsonWriter& TJsonWriter::Integer(std::int64_t Number)
{
    BeforeValue();
    FText += std::to_string(Number);
    AfterValue();
    return *this;
}

TJsonWriter& TJsonWriter::Unsigned(std::uint64_t Number)
{
    BeforeValue();
    FText += std::to_string(Number);
    AfterValue();
    return *this;
}

TJsonWriter& TJsonWriter::Real(double Number)
{
    BeforeValue();
    if (std::isfinite(Number)) {
        // The shortest form that reads back the same, whatever the process's locale.
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, Number);
        FText.append(text, written.ptr);
    } else {
        FText += "null";
    }
    AfterValue();
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool Value)
{
    BeforeValue();
    FText += Value ? "true" : "false";
    AfterValue();
    return *this;
}

TJsonWriter& TJsonWriter::Null()
{
    BeforeValue();
    FText += "null";
    AfterValue();
    return *this;
}
