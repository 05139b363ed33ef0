// Writes the help page of the routines a user script may call, as the program
// publishes them to scripts (the global script unit after the program's
// bindings are registered): each function with its declaration and
// description by category, the classes with their members, the constants.
// The page and the script editor's tree list the same names.
//
//     kvorix_script_reference OUTPUT.md
#include "ScriptBindings.h"
#include "ScriptLibraryOutline.h"
#include "TScriptClass.h"
#include "TScriptUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Markdown's own characters in a description are shown as they are.
QString plain(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    for (const QChar c : {u'*', u'_', u'`', u'[', u']', u'<', u'>', u'|', u'#'})
        text.replace(c, QStringLiteral("\\") + c);
    return text.simplified();
}

QString code(const QString &text)
{
    return u'`' + QString(text).replace(u'`', u'\'') + u'`';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvorix_script_reference OUTPUT.md\n");
        return 2;
    }
    registerScriptBindings();
    const TScriptUnit &unit = TScriptUnit::global();

    QString page;
    QTextStream out(&page);
    out << "---\n"
        << "title: Rutiny pro skripty\n"
        << "order: 62\n"
        << "---\n\n"
        << "Funkce, procedury, třídy a konstanty, které program zveřejňuje skriptům. Stejné názvy ukazuje "
           "strom v editoru skriptu; jazyk skriptů popisuje stránka [Skriptovací jazyk](skriptovaci-jazyk.md).\n";

    for (const QString &category : unit.categories()) {
        out << "\n## " << plain(scriptCategoryCaption(category)) << "\n\n";
        for (const TScriptUnit::Function *f : unit.functions()) {
            if (f->category != category)
                continue;
            out << "- " << code(f->declaration);
            if (!f->description.trimmed().isEmpty())
                out << " – " << plain(f->description);
            out << "\n";
        }
    }

    if (!unit.classes().empty()) {
        out << "\n## Třídy\n";
        for (const TScriptClass *c : unit.classes()) {
            out << "\n### " << plain(c->name()) << "\n\n";
            if (c->parent())
                out << "Potomek třídy " << code(c->parent()->name()) << ".\n\n";
            bool any = false;
            for (const auto &member : c->members()) {
                out << "- " << code(member->declaration.isEmpty() ? member->name : member->declaration) << "\n";
                any = true;
            }
            if (!any)
                out << "Bez vlastních členů.\n";
        }
    }

    if (!unit.constants().empty()) {
        out << "\n## Konstanty\n\n";
        QStringList names;
        for (const TScriptUnit::Constant *constant : unit.constants())
            names << code(constant->name);
        out << names.join(QStringLiteral(", ")) << "\n";
    }
    out.flush();

    QSaveFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
