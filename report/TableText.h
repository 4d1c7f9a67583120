#pragma once
// A table of text cells (UTF-8, one vector per record) as the reports write it: CSV, and
// lines with aligned columns for the HTML report and the printer.
#include <string>
#include <vector>

using TTextTable = std::vector<std::vector<std::string>>;

// RFC 4180: fields separated by commas, every record ended by CR LF; a field holding a
// comma, a double quote, CR or LF is enclosed in double quotes, each double quote in it
// doubled. Other fields are written as they are.
std::string CsvRecord(const std::vector<std::string>& Fields);
std::string CsvDocument(const TTextTable& Records);

// One line per record, each column padded with blanks to its widest cell (counted in code
// points) and two blanks between columns, for a fixed-pitch face; no blanks at a line's end.
std::vector<std::string> AlignedColumns(const TTextTable& Records);
