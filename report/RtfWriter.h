#pragma once
// Writes a log as RTF: the text, the pane's font, every character's colour, weight and
// style, every paragraph's alignment and tab stops. Plain 7-bit output: characters
// beyond ASCII go as Windows-1252 escapes, or as Unicode escapes (one per UTF-16 unit)
// with a "?" fallback; control characters other than tab and the line ends as the
// replacement character.
#include "report/LogSource.h"

#include <string>

class TRtfWriter
{
  public:
    static std::string Write(const TLogSource& Log);
    // Through a temporary file renamed into place; on failure Error (when given) is
    // `Cannot create file "<name>". <reason>`. The name's extension plays no part.
    static bool SaveToFile(const TLogSource& Log, const std::string& FileName, std::string* Error = nullptr);
};
