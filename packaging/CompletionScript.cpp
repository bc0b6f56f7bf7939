// Writes the bash completion of pellicor-cli, made from its commands' option tables, for the
// package:
//
//   pellicor-cli-completion FILE

#include <QFile>
#include <QString>
#include <cstdio>

#include "cli/Options.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pellicor-cli-completion FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray script = pellicor::cli::BashCompletion().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(script) != script.size() || !file.flush()) {
        std::fprintf(stderr, "pellicor-cli-completion: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
