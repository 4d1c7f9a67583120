#pragma once
// Saving a report: the bytes go to a temporary file in the target's folder that is
// renamed into place, so a failed save never leaves a truncated report behind and an
// existing file is replaced whole.
#include <QByteArray>
#include <QDateTime>
#include <QString>

// On failure returns false and sets Error (when given) to
// `Cannot create file "<FileName>". <reason>`.
bool SaveReportFile(const QString& FileName, const QByteArray& Bytes, QString* Error = nullptr);

QString CannotCreateFileMessage(const QString& FileName, const QString& Reason);

// Report header lines: the lead text, the local date and time as the user's locale
// writes them (short date, a blank, long time), "  By " and the maker's web address.
inline constexpr const char* SavedOnLead = "*******  Saved ON ";
inline constexpr const char* PrintedOnLead = "*******  PRINTED ON ";
QString ReportDateTimeText(const QDateTime& When);
QString ReportHeaderLine(const char* Lead, const QDateTime& When = QDateTime::currentDateTime());
