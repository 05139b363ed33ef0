// The file-name routines of SysUtils: parts of a path taken apart and put
// together as text, no file touched. Both "/" and "\" separate folders (a
// script written for Windows keeps working), "/" is the one added.
#include "ScriptLibraries.h"
#include "ScriptLibrarySupport.h"

#include "TScriptCall.h"
#include "TScriptUnit.h"

namespace kvorix::script {

namespace {

using library::kFileNames;
using library::pure;

using C = TScriptCall;

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// The index of the first character of the file name (after the last separator).
qsizetype nameStart(const QString &path)
{
    qsizetype i = path.size();
    while (i > 0 && !isSeparator(path.at(i - 1)))
        --i;
    return i;
}

// The index of the extension's dot, -1 when the name has none. A dot that
// begins the name (".profile") starts no extension.
qsizetype extensionDot(const QString &path)
{
    const qsizetype start = nameStart(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > start ? dot : -1;
}

} // namespace

void registerFileNameLibrary(TScriptUnit &u)
{
    pure(u.addFunction(u"function ExtractFileName(FileName: String): String"_qs,
                       [](C &c) {
                           const QString path = c.asString(0);
                           return TScriptValue(path.mid(nameStart(path)));
                       },
                       kFileNames, u"The name of the file without its folder."_qs));
    pure(u.addFunction(u"function ExtractFilePath(FileName: String): String"_qs,
                       [](C &c) {
                           const QString path = c.asString(0);
                           return TScriptValue(path.left(nameStart(path)));
                       },
                       kFileNames, u"The folder of the file with the separator at its end; empty when none."_qs));
    pure(u.addFunction(u"function ExtractFileExt(FileName: String): String"_qs,
                       [](C &c) {
                           const QString path = c.asString(0);
                           const qsizetype dot = extensionDot(path);
                           return TScriptValue(dot < 0 ? QString() : path.mid(dot));
                       },
                       kFileNames, u"The extension of the file with its dot; empty when none."_qs));
    pure(u.addFunction(u"function ChangeFileExt(FileName, Extension: String): String"_qs,
                       [](C &c) {
                           const QString path = c.asString(0);
                           const qsizetype dot = extensionDot(path);
                           return TScriptValue((dot < 0 ? path : path.left(dot)) + c.asString(1));
                       },
                       kFileNames, u"The file name with its extension replaced (or added) by Extension, dot included."_qs));
    pure(u.addFunction(u"function IncludeTrailingPathDelimiter(Path: String): String"_qs,
                       [](C &c) {
                           const QString path = c.asString(0);
                           return TScriptValue(!path.isEmpty() && isSeparator(path.back()) ? path : path + u'/');
                       },
                       kFileNames, u"The path with a folder separator at its end."_qs));
}

} // namespace kvorix::script
