// The hover's lines for a declaration.
#include "hovertext.h"

#include "completionrules.h"
#include "declarationrules.h"

// Builds the signature line, then the declaring class for members or the namespace otherwise, then
// the trimmed summary if any, then the place when Line is above zero.
QStringList HoverLines(const TSourceTag &tag)
{
    QString signature;
    // For example, Type "?Cart" gives ": ?Cart", while an empty Type adds nothing.
    const QString type = tag.Type.isEmpty() ? QString() : QStringLiteral(": ") + tag.Type;
    switch (tag.Kind) {
    case tagClass:
        signature = QStringLiteral("class ") + tag.Name;
        // For a class tag, Scope holds the parent class.
        if (!tag.Scope.isEmpty())
            signature += QStringLiteral(" extends ") + tag.Scope;
        break;
    case tagFunction:
    case tagMethod:
        signature = QStringLiteral("function ") + tag.Name + tag.Params + type;
        break;
    case tagDefine:
        signature = QStringLiteral("const ") + tag.Name;
        break;
    default:
        signature = (tag.Type.isEmpty() ? QString() : tag.Type + QLatin1Char(' ')) + tag.Name;
        break;
    }
    QStringList lines{signature};
    // A class's Scope is its parent and not an owner, so only non-class tags with a Scope count as
    // members.
    const bool member = tag.Kind != tagClass && !tag.Scope.isEmpty();
    if (member)
        lines << QStringLiteral("class ") + QualifiedScope(tag);
    else if (!tag.Namespace.isEmpty())
        lines << QStringLiteral("namespace ") + tag.Namespace;
    else
        lines << QStringLiteral("global namespace");
    if (!tag.Summary.trimmed().isEmpty())
        lines << tag.Summary.trimmed();
    // Uses the relative path, or FileName when RelFileName is empty.
    if (tag.Line > 0)
        lines << (tag.RelFileName.isEmpty() ? tag.FileName : tag.RelFileName) + QLatin1Char(':') +
                     QString::number(tag.Line);
    return lines;
}
