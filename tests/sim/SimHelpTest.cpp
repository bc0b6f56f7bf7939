// pellicor-adapter-sim --help lists every option and control command that sim/README.md
// documents, and a wrong option points to it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace pellicor {
namespace {

#if defined(PELLICOR_SIM_PATH) && defined(PELLICOR_SOURCE_DIR)

// The first cells of the README's table whose header row starts with header.
QStringList FirstCells(const QString& readme, const QString& header) {
    QStringList cells;
    bool inTable = false;
    for (const QString& line : readme.split(QLatin1Char('\n'))) {
        // The bar after the header makes the whole first cell match, so "option" does not pick a
        // table headed "options".
        if (line.startsWith("| " + header + " |")) {
            inTable = true;
            continue;
        }
        // Skips everything before the table, then the dashed rule below its header.
        if (!inTable || line.startsWith("|---"))
            continue;
        // The first line without a leading bar ends the table, so later tables are not read.
        if (!line.startsWith(QLatin1Char('|')))
            break;
        // Field 0 is the empty text before the leading bar, so the first cell is field 1.
        cells << line.section(QLatin1Char('|'), 1, 1).trimmed();
    }
    return cells;
}

QString RunSim(const QStringList& arguments, int* exitCode, QString* errors = nullptr) {
    QProcess sim;
    sim.start(PELLICOR_SIM_PATH, arguments);
    // EXPECT, since ASSERT returns without a value and cannot be used in a function returning
    // QString.
    EXPECT_TRUE(sim.waitForFinished(30000));
    *exitCode = sim.exitCode();
    if (errors != nullptr)
        *errors = QString::fromLocal8Bit(sim.readAllStandardError());
    return QString::fromLocal8Bit(sim.readAllStandardOutput());
}

TEST(SimHelp, ListsEveryOptionAndCommandOfTheReadme) {
    QFile file(QStringLiteral(PELLICOR_SOURCE_DIR "/sim/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());

    QStringList options;  // "--network", "--baud", ... as the option table names them
    const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    for (const QString& cell : FirstCells(readme, "option")) {
        for (const auto& match : option.globalMatch(cell))
            options << match.captured();
    }
    QStringList commands;  // "announce", "data", ...
    // Each cell is a copy because remove() edits it in place; "`announce 796f`" becomes
    // "announce".
    for (QString cell : FirstCells(readme, "command"))
        commands << cell.remove(QLatin1Char('`')).section(QLatin1Char(' '), 0, 0);
    // The counts keep the loops below from passing on empty lists; they must change along with the
    // README's tables.
    ASSERT_EQ(options.size(), 9) << options.join(' ').toStdString();
    ASSERT_EQ(commands.size(), 15) << commands.join(' ').toStdString();

    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}}) {
        int exitCode = -1;
        const QString help = RunSim(arguments, &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(help.startsWith("Usage: pellicor-adapter-sim [options]\n"));
        // The line break and two spaces tie the name to the start of a help line, after "-h, " if
        // present; the space after it stops a longer option from matching.
        for (const QString& name : options)
            EXPECT_TRUE(help.contains(QRegularExpression("\n  (-h, )?" + name + " ")))
                << name.toStdString();
        // A command without arguments may end its line, hence the line break as an alternative to
        // the space.
        for (const QString& name : commands)
            EXPECT_TRUE(help.contains(QRegularExpression("\n  " + name + "( |\n)")))
                << name.toStdString();
    }
}

TEST(SimHelp, AWrongOptionPointsToTheHelp) {
    int exitCode = -1;
    QString errors;
    // Standard output must stay empty: the complaint goes to standard error alone.
    EXPECT_EQ(RunSim({"--bogus"}, &exitCode, &errors), "");
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(errors,
              "pellicor-adapter-sim: unknown option '--bogus'\n"
              "Try 'pellicor-adapter-sim --help'.\n");
}

#endif

}  // namespace
}  // namespace pellicor
