#pragma once
// A strict reader for the plain RTF our reports write: it refuses unbalanced groups,
// unknown control words, raw 8-bit bytes and references to missing fonts or colours,
// and gives back every paragraph's characters with their font, size, colour and style.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

struct TRtfChar {
    QChar Ch;
    int Font = 0;
    int HalfPoints = 24;
    int Colour = 0; // index into the colour table; 0 is the automatic colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct TRtfParagraph {
    QList<TRtfChar> Chars;
    QList<int> TabsTwips;
    QString Alignment = QStringLiteral("ql");
    QString Text() const;
};

struct TRtfDocument {
    QStringList Fonts;
    QList<QColor> Colours; // entry 0 invalid: the automatic colour
    QList<TRtfParagraph> Paragraphs;
};

// False, with the reason in Error, when Rtf is not well-formed.
bool ReadRtf(const QByteArray& Rtf, TRtfDocument& Doc, QString& Error);
