#pragma once
// The About box: the program's picture, name, file version, maker, feature list, and
// buttons for the help manual and to close.
#include <QDialog>
#include <QString>

namespace Ui
{
class TAboutBox;
}

class TAboutBox : public QDialog
{
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    Ui::TAboutBox* ui;

    // The Version caption: "  Ver  " and the file version recorded in ExeFile.
    void ShowVersionOf(const QString& ExeFile);
    void BitBtn1Click();
    void OKButtonClick();

    // The manual's file name, looked for beside the executable.
    static constexpr const char* HelpFileName = "Quillo.html";
    // The manual for an executable in ExeFolder: beside it (build tree, plain install), else
    // in ../share/quillo/help; empty when neither exists.
    static QString FindHelpFile(const QString& ExeFolder);
    // Opens the manual in the desktop's browser; a missing manual does nothing.
    static bool OpenHelpFile(const QString& ExeFolder);
};

// Creates the box, fills in the running executable's version, shows it modally and frees
// it when it closes.
void ShowAboutBox(QWidget* Parent);
