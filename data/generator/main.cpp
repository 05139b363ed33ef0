// Writes the definition files shipped beside the program from their sources:
//   kvorix_defgen sdf <application.json> <tables folder> <out.sdf>
//   kvorix_defgen rdf <application.json> <out.rdf>

#include "DefinitionSources.h"
#include "TGConfigurationContainer.h"

#include <QString>
#include <cstdio>

// Takes the mode word and the argument count together to choose what to build, fills one container
// from the sources and saves it. Returns 0 on success, 1 when a step throws and 2 when the
// arguments fit neither form.
int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        TGConfigurationContainer file;
        if (mode == QLatin1String("sdf") && argc == 5) {
            DefinitionSources::buildStructureFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), file);
            // Comes before the save, so a fingerprint that disagrees with the recorded line throws
            // and this run writes no output.
            DefinitionSources::checkFingerprint(QString::fromLocal8Bit(argv[2]), file);
            file.saveToFile(QString::fromLocal8Bit(argv[4]));
        } else if (mode == QLatin1String("rdf") && argc == 4) {
            DefinitionSources::buildReportsFile(QString::fromLocal8Bit(argv[2]), file);
            file.saveToFile(QString::fromLocal8Bit(argv[3]));
        } else {
            std::fprintf(stderr, "usage: kvorix_defgen sdf <application.json> <tables folder> <out.sdf>\n"
                                 "       kvorix_defgen rdf <application.json> <out.rdf>\n");
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kvorix_defgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
