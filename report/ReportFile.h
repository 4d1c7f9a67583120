#pragma once
// Saving a report, so that saving never harms what it touches:
// - a name that reaches no file yet, or an existing regular file: the bytes go to a
//   temporary file in the target's folder that is renamed into place, so a failed save
//   never leaves a truncated report behind and an existing file is replaced whole. A
//   replaced file keeps its permission bits (and its owner where the process may set
//   it). A symbolic link is followed to the file it names; a hard link is not: the name
//   saved to gets the new file, other names of the old file keep the old content.
// - anything else that exists (a device, a FIFO, a socket, a process's descriptor such
//   as /dev/stdout): the bytes are written to it directly, after what it already holds,
//   and it is never replaced. A FIFO without a reader is refused at once rather than
//   waited for.
#include <ctime>
#include <string>

// FileName is the file system's own bytes. On failure returns false and sets Error (when
// given) to `Cannot create file "<FileName>". <reason>`, the reason being the system's
// text for the call that failed (the write's own, "No space left on device" for a full
// device).
bool SaveReportFile(const std::string& FileName, const std::string& Bytes, std::string* Error = nullptr);

std::string CannotCreateFileMessage(const std::string& FileName, const std::string& Reason);

// Report header lines: the lead text, the local date and time as the user's locale
// writes them, "  By " and the maker's web address. The window formats the date and
// time itself; LocalDateTimeText does it through the C++ library's locale.
inline constexpr const char* SavedOnLead = "*******  Saved ON ";
inline constexpr const char* PrintedOnLead = "*******  PRINTED ON ";
std::string LocalDateTimeText(std::time_t When);
std::string ReportHeaderLine(const char* Lead, const std::string& DateTimeText);
