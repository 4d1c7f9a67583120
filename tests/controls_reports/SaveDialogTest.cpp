// The save dialog on the desktop's file dialog: what it shows when it opens, and what
// it gives back.
#include "controls/SaveDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(SaveDialog, OpensWithTheFiltersTheFirstOneSelectedAndTheLastName)
{
    QTemporaryDir dir;
    TSaveDialog dialog;
    dialog.Filter = {{QStringLiteral("(Rich File (*.rtf)"), QStringLiteral("*.rtf")},
                     {QStringLiteral("Any File (*.*)"), QStringLiteral("*.*")}};
    dialog.FilterIndex = 1;
    dialog.FileName = dir.filePath(QStringLiteral("last.rtf"));

    QStringList filters;
    QString selected, suffix, shownName;
    bool confirms = true;
    QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(fd, nullptr);
        filters = fd->nameFilters();
        selected = fd->selectedNameFilter();
        suffix = fd->defaultSuffix();
        confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
        if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shownName = edit->text();
        fd->selectFile(dir.filePath(QStringLiteral("report")));
        static_cast<QDialog*>(fd)->accept(); // as the Save button does
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    // The dialog hides each entry's last "(...)": the user sees the descriptions as given.
    EXPECT_EQ(filters, (QStringList{QStringLiteral("(Rich File (*.rtf) (*.rtf)"),
                                    QStringLiteral("Any File (*.*) (*)")}));
    EXPECT_EQ(selected, QStringLiteral("(Rich File (*.rtf)")); // the first entry, as the user sees it
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_FALSE(confirms);
    EXPECT_EQ(shownName, QStringLiteral("last.rtf"));
    EXPECT_EQ(dialog.FileName, dir.filePath(QStringLiteral("report"))); // no extension added by the dialog
    EXPECT_EQ(dialog.FilterIndex, 1);

    QTimer::singleShot(0, [] {
        if (auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            fd->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, dir.filePath(QStringLiteral("report"))); // kept for next time
}

TEST(SaveDialog, WhatCountsAsAnExtension)
{
    struct {
        const char* Name;
        bool Has;
    } cases[] = {{"report", false},          {"report.rtf", true},   {"report.", true},
                 {"/tmp/a.b/report", false}, {"/tmp/a.b/r.x", true}, {".hidden", true},
                 {"/tmp/dir/", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TSaveDialog::HasExtension(QString::fromLatin1(c.Name)), c.Has) << c.Name;
}
