// The commands' option tables against what is made from them: every command's help lists
// exactly the options of its table, the parser takes them, and the bash completion offers the
// same options and completes their values.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "cli/Arguments.h"
#include "cli/Options.h"

namespace pellicor::cli {
namespace {

// The option forms ("-p", "--port") at the start of the help's option lines.
QSet<QString> ListedInHelp(const QString& help) {
    QSet<QString> forms;
    static const QRegularExpression line(QStringLiteral("^  (?:(-[a-zA-Z]), )?(--[a-z][a-z-]*)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();) {
        const auto match = it.next();
        if (match.hasCaptured(1))
            forms << match.captured(1);
        forms << match.captured(2);
    }
    return forms;
}

QSet<QString> Forms(const std::vector<OptionSpec>& options, bool listedOnly) {
    QSet<QString> forms;
    for (const OptionSpec& option : options) {
        if (listedOnly && option.help == nullptr)
            continue;
        if (option.shortName != 0)
            forms << QStringLiteral("-%1").arg(QLatin1Char(option.shortName));
        forms << QStringLiteral("--") + QLatin1String(option.name);
    }
    return forms;
}

TEST(Options, EveryCommandsHelpListsExactlyTheOptionsOfItsTable) {
    ASSERT_EQ(CommandNames(),
              (QStringList{"ports", "discover", "digital", "adc", "listen", "send", "set-node",
                           "identify", "scan", "configure", "watch", "history"}));
    for (const CommandSpec& spec : CommandSpecs()) {
        SCOPED_TRACE(spec.name);
        const QString help = CommandHelp(QLatin1String(spec.name));
        EXPECT_EQ(ListedInHelp(help), Forms(spec.options, true));
        // Every option the table has is taken, and so are those it accepts unlisted.
        for (const auto* rows : {&spec.options, &spec.alsoAccepted}) {
            for (const OptionSpec& option : *rows) {
                QStringList words{QLatin1String(spec.name),
                                  QStringLiteral("--") + QLatin1String(option.name)};
                if (option.valueName != nullptr)
                    words << QStringLiteral("x");
                EXPECT_FALSE(
                    ParseArguments(words).error.startsWith(QLatin1String("unknown option")))
                    << words.join(' ').toStdString();
            }
        }
    }
    // ports names its options in its usage line alone.
    EXPECT_TRUE(CommandHelp("ports").startsWith("Usage: pellicor-cli ports [--json]\n"));
    EXPECT_TRUE(ListedInHelp(CommandHelp("ports")).isEmpty());
    // The main help lists the common options.
    const QString main = MainHelp();
    const QString common = main.section("Options of every command that reaches the adapter:\n", 1)
                               .section("\n\n", 0, 0);
    EXPECT_EQ(ListedInHelp(common), (QSet<QString>{"-p", "--port", "--baud", "--mode", "--flow",
                                                   "--json", "-h", "--help"}));
    EXPECT_EQ(ListedInHelp(common), Forms(CommonOptionSpecs(), true));
}

// The completion as bash runs it, with bash-completion's helpers stood in for.
class Completion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile script(dir_.filePath("pellicor-cli"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(BashCompletion().toUtf8());
    }

    // What the completion offers for the last of these words (the word being completed).
    QStringList Complete(const QStringList& words) {
        const QString program = QStringLiteral(
            "set -u\n"
            "_init_completion() {\n"
            "    words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD\n"
            "    cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}\n"
            "}\n"
            "_filedir() { COMPREPLY=(\"<files${1:+ $1}>\"); }\n"
            "compopt() { :; }\n"
            "source \"$SCRIPT\" || exit 9\n"
            "COMP_WORDS=(pellicor-cli \"$@\"); COMP_CWORD=$#\n"
            "COMPREPLY=()\n"
            "_pellicor_cli\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SCRIPT", dir_.filePath("pellicor-cli"));
        bash.setProcessEnvironment(env);
        bash.start("bash", QStringList{"-c", program, "bash"} + words);
        EXPECT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        EXPECT_EQ(bash.readAllStandardError(), "");
        return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
};

TEST_F(Completion, OffersTheOptionsTheHelpLists) {
    for (const CommandSpec& spec : CommandSpecs()) {
        SCOPED_TRACE(spec.name);
        const QStringList offered = Complete({QLatin1String(spec.name), "-"});
        QSet<QString> expected = ListedInHelp(CommandHelp(QLatin1String(spec.name)));
        if (QLatin1String(spec.name) == QLatin1String("ports"))
            expected = {"--json", "-h", "--help"};  // named in its usage line
        if (QLatin1String(spec.name) == QLatin1String("send"))
            expected << "-";  // FILE - is the standard input
        EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), expected);
        EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()).size(), offered.size());
    }
}

TEST_F(Completion, CompletesCommandsValuesAndArguments) {
    struct Case {
        QStringList words;
        QStringList offered;
    };
    const Case cases[] = {
        {{"s"}, {"send", "set-node", "scan"}},
        {{"--"}, {"--help", "--version"}},
        {{"adc", "--baud", "1"}, {"19200", "115200"}},
        {{"discover", "--line-mode", "8,E"}, {"8,E,1", "8,E,2"}},
        {{"configure", "--new-baud", ""}, {"4800", "9600", "19200", "38400", "57600", "115200"}},
        {{"configure", "--channel", "2"}, {"20", "21", "22", "23", "24", "25", "26"}},
        // set-node's --flow is the node's, 0 or 1; elsewhere a flag, after which come options.
        {{"set-node", "--flow", ""}, {"0", "1"}},
        {{"discover", "--flow", "--d"}, {"--dot"}},
        {{"set-node", "--from", ""}, {"<files csv>"}},
        {{"listen", "--capture", ""}, {"<files pcapng>"}},
        {{"watch", "--history", ""}, {"<files sqlite>"}},
        {{"history", "--history", ""}, {"<files sqlite>"}},
        {{"watch", "--config", ""}, {"<files>"}},
        {{"adc", "--every", ""}, {}},
        {{"set-node", "--name", ""}, {}},
        // Arguments: files for send and scan, nothing for the others.
        {{"send", "-p", "x", "796f", ""}, {"<files>"}},
        {{"scan", ""}, {"<files>"}},
        {{"adc", "-p", "x", ""}, {}},
        // A command's own options only.
        {{"scan", "--b"}, {}},
        {{"history", "--c"}, {"--csv"}},
        {{"frobnicate", "-"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        EXPECT_EQ(Complete(c.words), c.offered);
    }
}

}  // namespace
}  // namespace pellicor::cli
