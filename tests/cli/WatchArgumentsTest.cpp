// The settings of watch and history: the command line, the --config file, and history's times.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "cli/Arguments.h"
#include "cli/WatchSettings.h"

namespace pellicor::cli {
namespace {

// Each bad command line must give its whole message, compared for equality, and each message ends
// by naming the help of the command that was typed. A good line then shows where the parsed words
// end up.
TEST(WatchArguments, UsageErrors) {
    // The parser checks values without asking for a port: --keep-days 0 is reported although no -p
    // is given. The missing port is reported only by LoadWatchSettings.
    const std::pair<QStringList, const char*> cases[] = {
        {{"history"}, "history needs --csv or --json: see 'pellicor-cli history --help'"},
        {{"history", "--csv", "-p", "x"}, "unknown option '-p': see 'pellicor-cli history --help'"},
        {{"watch", "--keep-days", "0"},
         "--keep-days: '0' is not a number of days from 1 to 36500: see 'pellicor-cli watch "
         "--help'"},
        {{"watch", "--mqtt"}, "option '--mqtt' needs a value: see 'pellicor-cli watch --help'"},
        {{"watch", "--dot"}, "unknown option '--dot': see 'pellicor-cli watch --help'"},
        {{"watch", "-p", "x", "--every", "0"},
         "--every: '0' is not a number of seconds above 0: see 'pellicor-cli watch --help'"},
    };
    for (const auto& [words, expected] : cases) {
        SCOPED_TRACE(words.join(' ').toStdString());
        EXPECT_EQ(ParseArguments(words).error, expected);
    }
    // The node 796f stands between options and still counts as an argument, because --name and
    // --mqtt each take just the one word after them.
    const auto ok = ParseArguments({"watch", "-p", "/dev/ttyUSB0", "796f", "--name", "pumps",
                                    "--mqtt", "mqtt://h", "--every", "30"});
    ASSERT_EQ(ok.error, "");
    EXPECT_EQ(ok.invocation.watchOptions.value("name"), "pumps");
    EXPECT_EQ(ok.invocation.arguments, QStringList{"796f"});
}

// Runs words through the real parser and then LoadWatchSettings, with every file kept in a
// temporary directory that is new for each test.
class WatchConfig : public ::testing::Test {
  protected:
    // The settings from these words and this --config file's text.
    std::optional<WatchSettings> Load(QStringList words, const char* config, QString* error,
                                      int* exit) {
        // A null config writes no file and adds no --config, which lets a case name its own path
        // in words. Each later text replaces the previous one in watch.conf.
        if (config) {
            QFile f(dir_.filePath("watch.conf"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(config);
            // Closing flushes the text to disk; LoadWatchSettings opens the file by name and could
            // otherwise find it empty.
            f.close();
            words << "--config" << f.fileName();
        }
        const auto parsed = ParseArguments(QStringList{"watch"} + words);
        // The words must get past the parser, so a refusal seen by a caller comes from
        // LoadWatchSettings.
        EXPECT_EQ(parsed.error, "");
        return LoadWatchSettings(parsed.invocation, FileLocations(dir_.path()), error, exit);
    }
    QTemporaryDir dir_;
};

TEST_F(WatchConfig, TheFileGivesWhatTheCommandLineDoesNot) {
    QFile password(dir_.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    // Only the first line is the password, without its newline: s3cret is expected below.
    password.write("s3cret\nsecond line\n");
    password.close();
    const QByteArray config =
        "# the pump house\n[watch]\nport = /dev/ttyUSB1\nbaud = 38400\n"
        "mode = 8,E,1\nflow = true\nevery = 30\nnodes = 796f, 3c4d\n"
        "name = pumps\nmqtt = mqtt://broker\nmqtt-user = pellicor\n"
        "mqtt-password-file = " +
        password.fileName().toUtf8() + "\nkeep-days = 30\n";
    QString error;
    int exit = -1;
    auto s = Load({}, config.constData(), &error, &exit);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->invocation.port, "/dev/ttyUSB1");
    // Indexes count from 0 in the list of rates 4800, 9600, 19200, 38400, so 38400 is 3.
    EXPECT_EQ(s->invocation.line.baudIndex, 3);
    EXPECT_EQ(s->invocation.line.dataModeIndex, 2);
    EXPECT_TRUE(s->invocation.line.flow);
    EXPECT_EQ(s->everySeconds, 30);
    EXPECT_EQ(s->nodes, (QStringList{"796f", "3c4d"}));
    EXPECT_EQ(s->bridgeName, "pumps");
    EXPECT_EQ(s->mqttUser, "pellicor");
    EXPECT_EQ(s->mqttPassword, "s3cret");
    EXPECT_EQ(s->keepDays, 30);
    EXPECT_EQ(s->historyFile, dir_.filePath("history.sqlite"));  // beside Manager.ini

    // The command line wins.
    s = Load({"-p", "/dev/ttyUSB0", "--every", "5", "--name", "other", "1a2b"}, config.constData(),
             &error, &exit);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->invocation.port, "/dev/ttyUSB0");
    EXPECT_EQ(s->everySeconds, 5);
    EXPECT_EQ(s->bridgeName, "other");
    // Nodes on the command line replace the file's list; 796f and 3c4d are not kept beside 1a2b.
    EXPECT_EQ(s->nodes, QStringList{"1a2b"});

    // Without a file: the defaults, and the port's base name as the bridge's.
    s = Load({"-p", "/dev/ttyACM0"}, nullptr, &error, &exit);
    // The watch.conf of the earlier loads still lies in the directory, so these defaults also show
    // that it is read only when --config names it.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->everySeconds, 60);
    EXPECT_EQ(s->keepDays, 365);
    EXPECT_EQ(s->bridgeName, "ttyACM0");
}

// Covers a missing port, bad lines, keys and values in the file, and unreadable files. Contents
// that cannot be used end with kExitUsage, a file that cannot be read with kExitFile.
TEST_F(WatchConfig, RefusesWhatItCannotUse) {
    struct Case {
        QStringList words;
        const char* config;
        int exit;
        const char* says;
    };
    // The texts without a [watch] line reach the checks of their keys, so the section header is
    // optional, but any other section is refused.
    const Case cases[] = {
        {{}, "every = 60\n", kExitUsage, "-p PORT is needed"},
        {{"-p", "x"}, "colour = blue\n", kExitUsage, "unknown key 'colour'"},
        {{"-p", "x"}, "[other]\n", kExitUsage, "only a [watch] section is read"},
        {{"-p", "x"}, "just words\n", kExitUsage, "not a 'key = value' line"},
        {{"-p", "x"}, "baud = 1234\n", kExitUsage, "baud: '1234' is not a baud rate"},
        {{"-p", "x"}, "flow = maybe\n", kExitUsage, "flow: 'maybe' is neither true nor false"},
        {{"-p", "x"}, "every = inf\n", kExitUsage, "every: 'inf' is not a number of seconds"},
        {{"-p", "x"}, "name = a/b\n", kExitUsage, "cannot stand in an MQTT topic"},
        {{"-p", "x"}, "mqtt-user = u\n", kExitUsage, "the MQTT settings need --mqtt URL"},
        {{"-p", "x"},
         "mqtt = mqtt://h\nmqtt-password-file = /nonexistent/pw\n",
         kExitFile,
         "Cannot read /nonexistent/pw"},
        {{"-p", "x", "--config", "/nonexistent/watch.conf"},
         nullptr,
         kExitFile,
         "Cannot read /nonexistent/watch.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        QString error;
        // Starts at a value no case expects, so an exit code left unset fails the comparison.
        int exit = -1;
        EXPECT_FALSE(Load(c.words, c.config, &error, &exit));
        EXPECT_EQ(exit, c.exit);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(HistoryTime, IsoOrAgo) {
    const std::int64_t now = 1'800'000'000'000;
    // A time without an offset is local time, so the expected value is worked out in the zone of
    // the machine running the test.
    const qint64 localNoon =
        QDateTime::fromString("2027-01-04T12:00:00", Qt::ISODate).toMSecsSinceEpoch();
    // An age is subtracted from now: 7d is 7 * 86,400,000 = 604,800,000 ms. Noon at +01:00 is
    // 11:00 UTC, 3,600,000 ms less than noon with Z. A number without a unit, a negative age and a
    // trailing newline are refused, so the whole text has to match.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"90s", now - 90'000},
        {"30m", now - 1'800'000},
        {"12h", now - 43'200'000},
        {"7d", now - 604'800'000},
        {"2027-01-04T12:00", localNoon},
        {"2027-01-04T12:00:00.000", localNoon},
        {"2027-01-04T12:00:00Z", 1'799'064'000'000},
        {"2027-01-04T12:00:00+01:00", 1'799'060'400'000},
        {"yesterday", std::nullopt},
        {"12", std::nullopt},
        {"-5h", std::nullopt},
        {"12h\n", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(ParseHistoryTime(QString::fromUtf8(text), now), want) << text;
}

}  // namespace
}  // namespace pellicor::cli
