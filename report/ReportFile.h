#pragma once
// Saving a report, so that saving never harms what it touches:
// - a name that reaches no file yet, or an existing regular file: the bytes go to a
//   temporary file in the target's folder that is renamed into place, so a failed save
//   never leaves a truncated report behind and an existing file is replaced whole. A
//   replaced file keeps its permission bits (and its owner where the process may set
//   it). A symbolic link is followed to the file it names and stays a link; a hard link
//   is not: the name saved to gets the new file, other names of the old file keep the
//   old content.
// - a FIFO, a socket, a process's own descriptor (/dev/stdout and the like), the user's
//   own terminal, /dev/null, /dev/zero or /dev/full: the bytes are written to it
//   directly, after what it already holds, and it is never replaced. A FIFO without a
//   reader is refused at once rather than waited for.
// - refused, with the reason, before anything is written: any other device, a block
//   device, a name in the kernel's own file systems (/proc, /sys and their kin), and in
//   a shared folder (sticky and writable by others, as /tmp) a link, FIFO or file of
//   another user (a link there is followed only when it is the saving user's or the
//   folder owner's). These hold whoever saves, root included, whatever the system's own
//   link and FIFO protections are set to.
// The name is walked one folder at a time, each folder opened as it is reached, and the
// file is created, checked and renamed relative to the opened folder, so no part of the
// way can be swapped for a link between the check and the save.
#include <ctime>
#include <string>

// FileName is the file system's own bytes. On failure returns false and sets Error (when
// given) to `Cannot create file "<FileName>". <reason>`, the reason being the system's
// text for the call that failed (the write's own, "No space left on device" for a full
// device, or one of the refusals below).
bool SaveReportFile(const std::string& FileName, const std::string& Bytes, std::string* Error = nullptr);

std::string CannotCreateFileMessage(const std::string& FileName, const std::string& Reason);

// The reasons a save gives for a target it refuses, before anything is written.
inline constexpr const char* SaveRefusedOthersLink =
    "A link of another user in a shared folder (sticky and writable by others) is not followed";
inline constexpr const char* SaveRefusedOthersFifo =
    "A FIFO of another user in a shared folder (sticky and writable by others) is not written to";
inline constexpr const char* SaveRefusedOthersFile =
    "A file of another user in a shared folder (sticky and writable by others) is not replaced";
inline constexpr const char* SaveRefusedKernelFiles =
    "Reports are not written into the kernel's own file systems (/proc, /sys)";
inline constexpr const char* SaveRefusedBlockDevice = "Reports are not written to a block device";
inline constexpr const char* SaveRefusedDevice =
    "Reports are written to no device but the user's own terminal, /dev/null, /dev/zero and /dev/full";

// Report header lines: the lead text, the local date and time as the user's locale
// writes them, "  By " and the maker's web address. The window formats the date and
// time itself; LocalDateTimeText does it through the C++ library's locale.
inline constexpr const char* SavedOnLead = "*******  Saved ON ";
inline constexpr const char* PrintedOnLead = "*******  PRINTED ON ";
std::string LocalDateTimeText(std::time_t When);
std::string ReportHeaderLine(const char* Lead, const std::string& DateTimeText);
