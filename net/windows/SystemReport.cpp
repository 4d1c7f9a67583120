#include "net/NetworkReport.h"

TSystemReport SystemReport()
{
    return {{{"ipconfig", "/all"}},
            "Cannot show the network configuration: the program \"ipconfig\" was not found."};
}
