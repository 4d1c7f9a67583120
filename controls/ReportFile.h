#pragma once
// Saving a report: the bytes go to a temporary file in the target's folder that is
// renamed into place, so a failed save never leaves a truncated report behind and an
// existing file is replaced whole.
#include <QByteArray>
#include <QString>

// On failure returns false and sets Error (when given) to
// `Cannot create file "<FileName>". <reason>`.
bool SaveReportFile(const QString& FileName, const QByteArray& Bytes, QString* Error = nullptr);

QString CannotCreateFileMessage(const QString& FileName, const QString& Reason);
