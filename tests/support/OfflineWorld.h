#pragma once
// The window's services for tests with no network and no desktop: not connected, no host
// information, no public address, no notification area; error boxes are recorded.
#include "app/Main.h"

#include <QString>
#include <QStringList>
#include <string>

struct TWorld {
    QStringList Errors;
    TForm1Services Services()
    {
        TForm1Services s;
        s.InternetConnected = [] { return false; };
        s.GetLocalHostInfo = [](std::string&, std::string&, std::string&) { return false; };
        s.GetPublicAddress = [](const std::string&) { return std::string(); };
        s.ShowError = [this](QWidget*, const QString& Text) { Errors << Text; };
        s.TrayAvailable = [] { return false; };
        return s;
    }
};
