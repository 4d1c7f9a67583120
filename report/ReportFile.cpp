#include "report/ReportFile.h"

#include "report/Maker.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

std::string LocalDateTimeText(std::time_t When)
{
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &When);
#else
    ::localtime_r(&When, &local);
#endif
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // a locale the environment names but the system lacks: the classic one
    }
    out << std::put_time(&local, "%x %X");
    return out.str();
}

std::string ReportHeaderLine(const char* Lead, const std::string& DateTimeText)
{
    return std::string(Lead) + DateTimeText + "  By " + QUILLO_MAKER_WEB_ADDRESS;
}

std::string CannotCreateFileMessage(const std::string& FileName, const std::string& Reason)
{
    return "Cannot create file \"" + FileName + "\". " + Reason;
}
