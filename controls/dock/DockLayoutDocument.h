#pragma once
// The dock layout document: a small element tree, written byte for byte in the layout
// format (UTF-8 with a byte-order mark, CR LF and one tab per level) and read back.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>
#include <vector>

// A layout document that cannot be read: unknown zone kind, unreadable number, bad XML.
class TDockLayoutError : public std::runtime_error
{
  public:
    explicit TDockLayoutError(const QString& Message)
        : std::runtime_error(Message.toStdString()), FMessage(Message)
    {
    }
    const QString& Message() const { return FMessage; }

  private:
    QString FMessage;
};

class TDockLayoutElement
{
  public:
    TDockLayoutElement() = default;
    explicit TDockLayoutElement(const QString& AName) : FName(AName) {}

    const QString& Name() const { return FName; }
    // Attributes keep the order they were added or read in.
    void SetAttribute(const QString& AName, const QString& AValue);
    bool HasAttribute(const QString& AName) const;
    QString Attribute(const QString& AName) const;
    const QList<QPair<QString, QString>>& Attributes() const { return FAttributes; }

    TDockLayoutElement& AddChild(const QString& AName);
    std::vector<TDockLayoutElement>& Children() { return FChildren; }
    const std::vector<TDockLayoutElement>& Children() const { return FChildren; }
    const TDockLayoutElement* FirstChild() const { return FChildren.empty() ? nullptr : &FChildren.front(); }
    const TDockLayoutElement* FirstChild(const QString& AName) const;

    // Typed attribute reads; a text that cannot be converted throws TDockLayoutError.
    int IntAttribute(const QString& AName, int ADefault) const;
    // A size or position in px, clamped to 0..DockLayoutMaxExtent so that sums over a
    // document's zones cannot overflow.
    int ExtentAttribute(const QString& AName, int ADefault) const;
    bool BoolAttribute(const QString& AName, bool ADefault) const;
    double DoubleAttribute(const QString& AName, double ADefault) const;

    static QString FormatBool(bool Value) { return Value ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString FormatDouble(double Value);

  private:
    QString FName;
    QList<QPair<QString, QString>> FAttributes;
    std::vector<TDockLayoutElement> FChildren;
};

// What a document may hold. Real layouts nest a handful of levels and hold a few dozen
// zones; anything past these limits is refused as a bad layout before it is applied, which
// keeps the recursive zone reader and layout pass off the end of the stack, and keeps
// extent sums (count x DockLayoutMaxExtent) inside an int.
inline constexpr int DockLayoutMaxDepth = 64;
inline constexpr int DockLayoutMaxElements = 10000;
inline constexpr int DockLayoutMaxExtent = 32767; // px

// The whole document, with ARoot as its document element.
QByteArray WriteDockLayout(const TDockLayoutElement& ARoot);
// Reads a document with or without a byte-order mark; throws TDockLayoutError.
TDockLayoutElement ReadDockLayout(const QByteArray& AData);
