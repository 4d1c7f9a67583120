#include "controls/dock/DockLayoutDocument.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>

void TDockLayoutElement::SetAttribute(const QString& AName, const QString& AValue)
{
    for (auto& attr : FAttributes)
        if (attr.first == AName) {
            attr.second = AValue;
            return;
        }
    FAttributes.append({AName, AValue});
}

bool TDockLayoutElement::HasAttribute(const QString& AName) const
{
    for (const auto& attr : FAttributes)
        if (attr.first == AName)
            return true;
    return false;
}

QString TDockLayoutElement::Attribute(const QString& AName) const
{
    for (const auto& attr : FAttributes)
        if (attr.first == AName)
            return attr.second;
    return {};
}

TDockLayoutElement& TDockLayoutElement::AddChild(const QString& AName)
{
    FChildren.emplace_back(AName);
    return FChildren.back();
}

const TDockLayoutElement* TDockLayoutElement::FirstChild(const QString& AName) const
{
    for (const auto& child : FChildren)
        if (child.FName == AName)
            return &child;
    return nullptr;
}

int TDockLayoutElement::IntAttribute(const QString& AName, int ADefault) const
{
    if (!HasAttribute(AName))
        return ADefault;
    const QString text = Attribute(AName);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw TDockLayoutError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return value;
}

int TDockLayoutElement::ExtentAttribute(const QString& AName, int ADefault) const
{
    return std::clamp(IntAttribute(AName, ADefault), 0, DockLayoutMaxExtent);
}

bool TDockLayoutElement::BoolAttribute(const QString& AName, bool ADefault) const
{
    if (!HasAttribute(AName))
        return ADefault;
    const QString text = Attribute(AName).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw TDockLayoutError(QStringLiteral("'%1' is not a valid boolean value.").arg(Attribute(AName)));
    return number != 0;
}

double TDockLayoutElement::DoubleAttribute(const QString& AName, double ADefault) const
{
    if (!HasAttribute(AName))
        return ADefault;
    const QString text = Attribute(AName);
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw TDockLayoutError(QStringLiteral("'%1' is not a valid floating point value.").arg(text));
    return value;
}

QString TDockLayoutElement::FormatDouble(double Value)
{
    // 'g' with 15 digits drops trailing zeros: 1 -> "1", 0.5 -> "0.5".
    return QString::number(Value, 'g', 15);
}

namespace
{

QString EscapeAttribute(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        // A reader turns a literal tab or line break in a value into a blank: these go
        // as references so that a value reads back as it was.
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void WriteElement(QString& Out, const TDockLayoutElement& AElement, int ALevel)
{
    Out += QLatin1String("\r\n");
    Out += QString(ALevel, QLatin1Char('\t'));
    Out += QLatin1Char('<') + AElement.Name();
    for (const auto& attr : AElement.Attributes())
        Out += QLatin1Char(' ') + attr.first + QLatin1String("=\"") + EscapeAttribute(attr.second) +
               QLatin1Char('"');
    if (AElement.Children().empty()) {
        Out += QLatin1String("/>");
        return;
    }
    Out += QLatin1Char('>');
    for (const auto& child : AElement.Children())
        WriteElement(Out, child, ALevel + 1);
    Out += QLatin1String("\r\n");
    Out += QString(ALevel, QLatin1Char('\t'));
    Out += QLatin1String("</") + AElement.Name() + QLatin1Char('>');
}

} // namespace

QByteArray WriteDockLayout(const TDockLayoutElement& ARoot)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    WriteElement(text, ARoot, 0);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

TDockLayoutElement ReadDockLayout(const QByteArray& AData)
{
    QXmlStreamReader reader(AData);
    TDockLayoutElement root;
    std::vector<TDockLayoutElement*> open;
    bool haveRoot = false;
    int elements = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (open.size() >= size_t(DockLayoutMaxDepth) || ++elements > DockLayoutMaxElements)
                throw TDockLayoutError(
                    QStringLiteral("Bad layout: %1 (line %2, column %3).")
                        .arg(open.size() >= size_t(DockLayoutMaxDepth)
                                 ? QStringLiteral("elements nested deeper than %1 levels")
                                       .arg(DockLayoutMaxDepth)
                                 : QStringLiteral("more than %1 elements").arg(DockLayoutMaxElements))
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber()));
            TDockLayoutElement* element;
            if (open.empty()) {
                root = TDockLayoutElement(reader.name().toString());
                element = &root;
                haveRoot = true;
            } else {
                element = &open.back()->AddChild(reader.name().toString());
            }
            for (const auto& attr : reader.attributes())
                element->SetAttribute(attr.qualifiedName().toString(), attr.value().toString());
            open.push_back(element);
        } else if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
        }
    }
    if (reader.hasError())
        throw TDockLayoutError(QStringLiteral("Layout document: %1 (line %2, column %3).")
                                   .arg(reader.errorString())
                                   .arg(reader.lineNumber())
                                   .arg(reader.columnNumber()));
    if (!haveRoot)
        throw TDockLayoutError(QStringLiteral("Layout document: no document element."));
    return root;
}
