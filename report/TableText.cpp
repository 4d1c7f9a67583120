#include "report/TableText.h"

#include <algorithm>

namespace
{

// Code points of UTF-8 text: every byte that does not continue a sequence.
std::size_t CodePoints(const std::string& Text)
{
    return static_cast<std::size_t>(std::count_if(
        Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

} // namespace

std::string CsvRecord(const std::vector<std::string>& Fields)
{
    std::string line;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        if (i)
            line += ',';
        const std::string& f = Fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

std::string CsvDocument(const TTextTable& Records)
{
    std::string text;
    for (const auto& r : Records)
        text += CsvRecord(r);
    return text;
}

std::vector<std::string> AlignedColumns(const TTextTable& Records)
{
    std::vector<std::size_t> widths;
    for (const auto& r : Records) {
        if (widths.size() < r.size())
            widths.resize(r.size(), 0);
        for (std::size_t c = 0; c < r.size(); ++c)
            widths[c] = std::max(widths[c], CodePoints(r[c]));
    }
    std::vector<std::string> lines;
    lines.reserve(Records.size());
    for (const auto& r : Records) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c) {
            line += r[c];
            if (c + 1 < r.size())
                line.append(widths[c] - CodePoints(r[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}
