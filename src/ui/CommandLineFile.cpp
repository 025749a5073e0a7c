/*
 * Reads the desktop program's arguments once at start-up and hands back the single optional data
 * file to open.
 */
#include "ui/CommandLineFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace tolmara::ui {

QString DataFileOnCommandLine() {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tolmara: spatial structure of genetic and phenotypic data. The desktop "
                       "program; the same analyses run in batch with tolmara-cli.\n\n"
                       "A data file named on the command line opens as with File > Open...: a "
                       "file of another program (Genepop, GenAlEx, SPAGeDi, VCF or BCF) goes to "
                       "the import dialog, and for a native file the program asks which kind of "
                       "data it holds."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The data file to open (optional)."),
                                 QStringLiteral("[file]"));
    // The application object must already exist. QCommandLineParser::process prints help, the
    // version or a parse error and ends the program itself.
    parser.process(*QCoreApplication::instance());
    const QStringList files = parser.positionalArguments();
    // Two or more files end the program with exit code 2 and a message on stderr. The size is cast
    // to long long to match %lld.
    if (files.size() > 1) {
        std::fprintf(stderr, "tolmara: one data file at a time, found %lld\n",
                     static_cast<long long>(files.size()));
        std::exit(2);
    }
    return files.isEmpty() ? QString() : files.first();
}

} // namespace tolmara::ui
