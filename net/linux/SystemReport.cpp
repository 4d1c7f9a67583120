#include "net/NetworkReport.h"

TSystemReport SystemReport()
{
    return {{{"ip", "address", "show"}, {"ip", "route", "show"}}, NetworkReportMissingText};
}
